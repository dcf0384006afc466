#include "widgetboxes.h"

#include "boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon iconOf(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

void present(const BoxRequest& request)
{
    if (request.kind == BoxKind::Beep) {
        QApplication::beep();
        return;
    }
    QWidget* owner = qobject_cast<QWidget*>(request.owner);
    if (!owner) owner = QApplication::activeWindow();
    // A box's text may carry a lab's text or a file name, which is text:
    // guessed as rich text, its markup would be drawn and its pictures
    // loaded. So the box is plain before it takes the text.
    QMessageBox box(iconOf(request.icon), request.caption, QString(), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.exec();
}

}  // namespace

void InstallWidgetBoxes() { SetBoxPresenter(present); }

}  // namespace platform
