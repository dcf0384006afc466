#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// Every message that the programs show to the user passes through here, so
// that the windows layer presents it and tests can watch and answer it.

enum class BoxKind {
    MessageBox,   // system message box: owner, text, caption, icon, one OK button
    ShowMessage,  // simple message dialog: the application title as caption
    ErrorBox,     // default error box for an error that left an event handler
    Beep,         // the system's error sound
};

enum class BoxIcon { None, Information, Error };

struct BoxRequest {
    BoxKind kind = BoxKind::MessageBox;
    QString text;
    QString caption;
    BoxIcon icon = BoxIcon::None;
    QObject* owner = nullptr;  // the window that owns a message box
};

using BoxHandler = std::function<void(const BoxRequest&)>;

// Shows a box (modal) or plays the beep, through the hook when one is set,
// else through the presenter that the windows layer installed.
void ShowBox(const BoxRequest& request);

// Installed once by the windows layer.
void SetBoxPresenter(BoxHandler presenter);
// Installed by tests: sees every request in place of the presenter. Returns
// the hook that was set before; an empty handler removes the hook.
BoxHandler SetBoxHook(BoxHandler hook);

// The application title: the caption of simple message dialogs and error
// boxes. Until it is set, the program's file name.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Convenience forms.
void MessageBoxOk(QObject* owner, const QString& text, const QString& caption, BoxIcon icon);
void ShowMessage(const QString& text);
void MessageBeep();

}  // namespace platform
