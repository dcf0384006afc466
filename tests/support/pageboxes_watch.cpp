#include "pageboxes_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace testing_support {

// Records each page box as it is shown and answers it afterwards. The application-wide event
// filter catches the Show event of any dialog whose object name is pageBox. It copies the box's
// caption, its first label's text and format, its button captions, and whether it has a line edit
// or a check box. It then queues the answer to run once the box's own loop is running.
PageBoxAnswerer::PageBoxAnswerer(std::function<void(QDialog&)> answer) : m_answer(std::move(answer))
{
    qApp->installEventFilter(this);
}

PageBoxAnswerer::~PageBoxAnswerer() { qApp->removeEventFilter(this); }

bool PageBoxAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || watched->objectName() != QStringLiteral("pageBox")) return false;
    auto* box = qobject_cast<QDialog*>(watched);
    if (!box) return false;
    ShownPageBox shown;
    shown.caption = box->windowTitle();
    if (const auto* label = box->findChild<QLabel*>()) {
        shown.text = label->text();
        shown.format = label->textFormat();
    }
    for (const QPushButton* button : box->findChildren<QPushButton*>()) shown.buttons.append(button->text());
    shown.field = box->findChild<QLineEdit*>() != nullptr;
    shown.silence = box->findChild<QCheckBox*>() != nullptr;
    m_shown.append(shown);
    m_open = box;
    // Queued with the box as context, so Qt drops the answer if the box is destroyed before the
    // timer fires.
    QTimer::singleShot(0, box, [this, box] { m_answer(*box); });
    // Returns false so the box still gets its Show event.
    return false;
}

void ClickButton(QDialog& box, const QString& caption)
{
    // Clicks the first button whose caption matches exactly; if no caption matches, nothing
    // happens.
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text() == caption) return button->click();
}

void TickSilence(QDialog& box)
{
    if (auto* check = box.findChild<QCheckBox*>()) check->setChecked(true);
}

void TypeIntoField(QDialog& box, const QString& text)
{
    if (auto* field = box.findChild<QLineEdit*>()) field->setText(text);
}

}  // namespace testing_support
