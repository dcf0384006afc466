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
    QMessageBox box(iconOf(request.icon), request.caption, request.text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

void InstallWidgetBoxes() { SetBoxPresenter(present); }

}  // namespace platform
