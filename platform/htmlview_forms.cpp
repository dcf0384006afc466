#include "htmlview_forms.h"

#include <QFile>

namespace platform {

namespace {

// Collects the form's fields as name=value lines (the submit button that was
// used among them when it has a name) and its attributes as written. The
// submission is held back until the channel is ready.
const char* const CaptureListener = R"JS(
(function () {
    var bridge = null;
    var waiting = [];
    function send(s) { bridge.submit(s.action, s.target, s.encType, s.method, s.results); }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects['%1'];
        waiting.forEach(send);
        waiting = [];
    });
    function attribute(form, name) {
        var value = form.getAttribute(name);
        return value === null ? '' : value;
    }
    document.addEventListener('submit', function (event) {
        event.preventDefault();
        var form = event.target;
        var results = [];
        new FormData(form).forEach(function (value, name) {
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
