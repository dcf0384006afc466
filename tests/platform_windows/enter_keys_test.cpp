// Enter on the buttons of a window that takes it as Space: real windows on
// the offscreen platform, the keys sent as the application delivers them.

#include "toplevel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct Key {
    int code;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

const Key Return{Qt::Key_Return, Qt::NoModifier, "\r"};
const Key KeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, "\r"};

void Send(QWidget* receiver, QEvent::Type type, const Key& key, bool autoRepeat = false)
{
    QKeyEvent event(type, key.code, key.modifiers, QString::fromLatin1(key.text), autoRepeat);
    QApplication::sendEvent(receiver, &event);
}

// A key held down long enough for the keyboard to repeat it: the window
// system sends a release and a press for each repetition, both marked as
// repeated, before the key is let go.
void Hold(QWidget* receiver, const Key& key, int repetitions)
{
    Send(receiver, QEvent::KeyPress, key);
    for (int i = 0; i < repetitions; ++i) {
        Send(receiver, QEvent::KeyRelease, key, true);
        Send(receiver, QEvent::KeyPress, key, true);
    }
    Send(receiver, QEvent::KeyRelease, key);
}

// A button of a window whose buttons take Enter; a window of its own, or
// a dialog, or a window that was not told.
struct ButtonCase {
    const char* label;
    std::function<QAbstractButton*(QWidget* window)> make;
    bool dialog;
    bool windowTakesEnter;
    Key key;
    int repetitions;
    int clicks;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

QAbstractButton* PushButton(QWidget* window) { return new QPushButton(QStringLiteral("OK"), window); }
QAbstractButton* ToolButton(QWidget* window)
{
    auto* button = new QToolButton(window);
    button->setText(QStringLiteral("Меню"));
    return button;
}
QAbstractButton* NotDefaultButton(QWidget* window)
{
    auto* button = new QPushButton(QStringLiteral("OK"), window);
    button->setAutoDefault(false);
    return button;
}
QAbstractButton* CheckBox(QWidget* window) { return new QCheckBox(QStringLiteral("x"), window); }

class EnterOnButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(EnterOnButtonTest, ClicksOncePerPressWhenTheKeyIsLetGo)
{
    const ButtonCase& c = GetParam();
    std::unique_ptr<QWidget> window(c.dialog ? new QDialog : new QWidget);
    if (c.windowTakesEnter) platform::EnterPressesFocusedButton(window.get());
    QAbstractButton* button = c.make(window.get());
    window->show();
    QApplication::setActiveWindow(window.get());
    button->setFocus();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });

    Send(button, QEvent::KeyPress, c.key);
    EXPECT_EQ(clicks, 0);  // down with the key, as with Space
    EXPECT_EQ(button->isDown(), c.clicks > 0);
    Send(button, QEvent::KeyRelease, c.key);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(button->isDown());

    clicks = 0;
    Hold(button, c.key, c.repetitions);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(button->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, EnterOnButtonTest,
    ::testing::Values(ButtonCase{"pushButton", PushButton, false, true, Return, 5, 1},
                      ButtonCase{"pushButtonKeypadEnter", PushButton, false, true, KeypadEnter, 5, 1},
                      ButtonCase{"toolButton", ToolButton, false, true, Return, 5, 1},
                      ButtonCase{"toolButtonKeypadEnter", ToolButton, false, true, KeypadEnter, 0, 1},
                      ButtonCase{"dialogButtonThatIsNoDefault", NotDefaultButton, true, true, Return, 5, 1},
                      ButtonCase{"checkBoxIsNoButtonToPress", CheckBox, false, true, Return, 0, 0},
                      ButtonCase{"windowNotTold", PushButton, false, false, Return, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EnterOnButton, ButtonOfAnotherWindowTakesNothing)
{
    QWidget told;
    platform::EnterPressesFocusedButton(&told);
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("OK"), &other);
    other.show();
    QApplication::setActiveWindow(&other);
    button->setFocus();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    Hold(button, Return, 0);
    EXPECT_EQ(clicks, 0);
}

TEST(EnterOnButton, EditBoxStillReceivesEnter)
{
    QDialog window;
    platform::EnterPressesFocusedButton(&window);
    NotDefaultButton(&window);
    auto* edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    for (const Key& key : {Return, KeypadEnter}) Hold(edit, key, 0);
    EXPECT_EQ(returns, 2);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
