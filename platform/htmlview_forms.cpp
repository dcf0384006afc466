#include "htmlview_forms.h"

#include <QFile>

namespace platform {

namespace {

// Collects the form's fields as name=value lines (the submit button that was
// used among them when it has a name) and its attributes as written. The
// submission is held back until the channel is ready.
//
// The page's own elements can shadow the properties of the objects that
// hold them: a field named "getAttribute" is form.getAttribute, a form named
// "addEventListener" is document.addEventListener. So every DOM operation
// that the script uses is taken from its prototype when the script starts,
// before the page has any element, and called on its object.
//
// The browser would check the fields of a form before its submission and
// stop it, without a submit event, at a required field left empty or a value
// that does not fit its field; a page may hold a field that cannot be filled
// at all. Every form of the page is marked as not to be checked as soon as
// the parser has put it in place, before any click can reach it (the parser
// puts every form in place on its own; a form moved later keeps the mark).
const char* const CaptureListener = R"JS(
(function () {
    var getAttribute = Element.prototype.getAttribute;
    var setAttribute = Element.prototype.setAttribute;
    var listen = EventTarget.prototype.addEventListener;
    var FormEntries = FormData;
    var FormElement = HTMLFormElement;
    var Observer = MutationObserver;
    var root = document;

    var bridge = null;
    var waiting = [];
    function send(s) { bridge.submit(s.action, s.target, s.encType, s.method, s.results); }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects['%1'];
        waiting.forEach(send);
        waiting = [];
    });

    function leaveUnchecked(form) { setAttribute.call(form, 'novalidate', ''); }
    new Observer(function (changes) {
        changes.forEach(function (change) {
            change.addedNodes.forEach(function (node) {
                if (node instanceof FormElement) leaveUnchecked(node);
            });
        });
    }).observe(root, { childList: true, subtree: true });

    function attribute(form, name) {
        var value = getAttribute.call(form, name);
        return value === null ? '' : value;
    }
    listen.call(root, 'submit', function (event) {
        event.preventDefault();
        var form = event.target;
        var results = [];
        new FormEntries(form).forEach(function (value, name) {
            results.push(name + '=' + (typeof value === 'string' ? value : value.name));
        });
        var submitter = event.submitter;
        if (submitter && submitter.name) results.push(submitter.name + '=' + submitter.value);
        var submission = { action: attribute(form, 'action'), target: attribute(form, 'target'),
                           encType: attribute(form, 'enctype'), method: attribute(form, 'method'),
                           results: results };
        if (bridge) send(submission); else waiting.push(submission);
    }, true);
})();
)JS";

QString webChannelClient()
{
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return client.open(QIODevice::ReadOnly) ? QString::fromUtf8(client.readAll()) : QString();
}

}  // namespace

QString FormSubmitBridge::ChannelName() { return QStringLiteral("labForms"); }

QString FormSubmitBridge::CaptureScript()
{
    return webChannelClient() + QString::fromLatin1(CaptureListener).arg(ChannelName());
}

void FormSubmitBridge::submit(const QString& action, const QString& target, const QString& encType,
                              const QString& method, const QStringList& results)
{
    emit submitted(action, target, encType, method, results);
}

}  // namespace platform
