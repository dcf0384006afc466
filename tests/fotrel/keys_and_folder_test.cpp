// Keys typed into the lab window, and pages asked for after the current
// folder has gone.

#include "fotrel_windows.h"

#include <QDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace fotrel_testing;

namespace {

// The widget gets the focus and then a press and a release carrying "\r". Focus only takes in the
// active window, which is why the tests call setActiveWindow first.
void Press(QWidget* focused, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    focused->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QStringLiteral("\r"));
    QApplication::sendEvent(focused, &press);
    QApplication::sendEvent(focused, &release);
}

}  // namespace

// Keypad Enter is sent with KeypadModifier, as a real keypad sends it. Each key, pressed on the
// focused "Далее", "Вперед" or "Назад", must act as a click and leave the window open.
TEST(LabWindowKeys, EnterPressesTheFocusedButton)
{
    const struct {
        const char* key;
        int code;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.key);
        FotrelRun run;
        auto& f = run.form1();
        QApplication::setActiveWindow(&f);
        run.startTest(1);
        Press(f.BitBtn1, key.code, key.modifiers);  // "Далее"
        EXPECT_EQ(f.QuestionNo, 2);

        f.SpeedButton5->click();
        Press(f.BitBtn2, key.code, key.modifiers);  // "Вперед"
        EXPECT_EQ(f.PageNo, 2);
        Press(f.BitBtn3, key.code, key.modifiers);  // "Назад"
        EXPECT_EQ(f.PageNo, 1);
        EXPECT_TRUE(f.isVisible());
    }
}

// Enter on a focused radio button must neither check it nor move the test on.
TEST(LabWindowKeys, EnterOnAnotherControlPressesNothing)
{
    FotrelRun run;
    auto& f = run.form1();
    QApplication::setActiveWindow(&f);
    run.startTest(1);
    Press(f.RadioButton2, Qt::Key_Return);
    EXPECT_EQ(f.QuestionNo, 1);
    EXPECT_FALSE(f.RadioButton2->isChecked());
    EXPECT_TRUE(f.isVisible());
}

// The folder is removed after the variant is chosen, so each later navigation finds no current
// folder. Each refusal raises exactly one box.
TEST(LabWindowFolder, PagesOfAGoneFolderAreRefusedWithAnErrorBox)
{
    testing_support::TempDir outer;
    const QString folder = outer.file(QStringLiteral("lab"));
    outer.writeBytes(QStringLiteral("lab/web/1.htm"), "<title>1</title>");

    FotrelRun run(folder);
    auto& f = run.form1();
    run.chooseVariant({QStringLiteral("1")});
    ASSERT_TRUE(QDir(folder).removeRecursively());
    run.clearBoxes();

    // "Теория": the steps before the navigation stand, the width does not follow.
    f.SpeedButton3->click();
    ASSERT_EQ(run.boxes().size(), 1);
    EXPECT_EQ(run.boxes()[0].text, QStringLiteral("Текущая папка программы недоступна: страница \"для лабы.htm\" "
                                                  "не открыта."));
    // Theory leaves the browser shown at width 0, while the work stage below still takes width
    // 640.
    EXPECT_EQ(CaptureStage(f), (StageRow{false, false, true, false, true, 0, true, false, {}, Quiz::Hidden, false,
                                         false}));
    EXPECT_TRUE(run.navigatedFile().isEmpty());

    // "Выполнение": "Вперед" stays hidden and the page number keeps its value.
    f.SpeedButton4->click();
    run.clearBoxes();
    f.SpeedButton5->click();
    ASSERT_EQ(run.boxes().size(), 1);
    // The refused work page is named in the box. PageNo stays 0 and no URL is set.
    EXPECT_TRUE(run.boxes()[0].text.contains(QStringLiteral("\"1.htm\"")));
    EXPECT_EQ(CaptureStage(f), (StageRow{false, false, false, false, true, 640, true, false, {}, Quiz::Hidden, false,
                                         false}));
    EXPECT_EQ(f.PageNo, 0);
    EXPECT_TRUE(run.navigatedFile().isEmpty());
}
