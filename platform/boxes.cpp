/*
 * Sends each box request to a test hook when one is set, else to the presenter installed by the
 * windows layer, else to a line on standard error. Beeps are dropped when no handler is set. The
 * handlers and the title live in function-local statics, created on first use.
 */
#include "boxes.h"

#include <QCoreApplication>
#include <QTextStream>

namespace platform {

namespace {

BoxHandler& presenter()
{
    static BoxHandler handler;
    return handler;
}

BoxHandler& hook()
{
    static BoxHandler handler;
    return handler;
}

QString& title()
{
    static QString text;
    return text;
}

}  // namespace

void ShowBox(const BoxRequest& request)
{
    // The hook takes precedence over the presenter, so a test sees every request even after the
    // windows layer has installed one.
    if (hook()) return hook()(request);
    if (presenter()) return presenter()(request);
    if (request.kind == BoxKind::Beep) return;
    // The fallback line reads "caption: text".
    QTextStream(stderr) << request.caption << ": " << request.text << Qt::endl;
}

void SetBoxPresenter(BoxHandler handler) { presenter() = std::move(handler); }

BoxHandler SetBoxHook(BoxHandler handler)
{
    // The previous hook is handed back, so that a test can put it back when it ends.
    BoxHandler previous = std::move(hook());
    hook() = std::move(handler);
    return previous;
}

QString ApplicationTitle()
{
    // Null is the test rather than empty: setting an empty title keeps captions empty, while
    // setting QString() goes back to the application name.
    if (!title().isNull()) return title();
    // Without an application object there is no name to give, and the title is null.
    return QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
}

void SetApplicationTitle(const QString& text) { title() = text; }

void MessageBoxOk(QObject* owner, const QString& text, const QString& caption, BoxIcon icon)
{
    ShowBox({BoxKind::MessageBox, text, caption, icon, owner});
}

void ShowMessage(const QString& text)
{
    ShowBox({BoxKind::ShowMessage, text, ApplicationTitle(), BoxIcon::None, nullptr});
}

void MessageBeep() { ShowBox({BoxKind::Beep, QString(), QString(), BoxIcon::Error, nullptr}); }

}  // namespace platform
