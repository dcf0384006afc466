// Keys typed on a real keyboard reach the buttons of both programs: xdotool
// hands them to the X server's test extension, the window manager gives
// the keyboard to the active window, and the X server repeats a key that is
// held down, as a student's keyboard does.

#include "../fotrel/fotrel_windows.h"
#include "testfiles.h"
#include "xserver.h"
#include "uLabWork.h"
#include "uMenuForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using testing_support::BoxRecorder;
using testing_support::RuntimeFolder;
using testing_support::WaitFor;

namespace {

using testing_support::Type;
using testing_support::Xdotool;

// Counts the keys that reach a widget: the repetitions of a held key, the
// releases that the toolkit takes for the key let go, and the presses of
// Shift, which a test types after the keys that it checks: the X server
// hands keys over in order, so once Shift has arrived, every key typed
// before it has been taken.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(QWidget* widget) { widget->installEventFilter(this); }
    int repeats = 0;
    int releases = 0;
    int shifts = 0;

    // Types Shift and waits until it has arrived.
    bool TakenUpToHere()
    {
        const int before = shifts;
        if (!Xdotool({QStringLiteral("key"), QStringLiteral("shift")})) return false;
        return WaitFor([&] { return shifts > before; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (key.key() == Qt::Key_Shift) {
            if (event->type() == QEvent::KeyPress) ++shifts;
            return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            if (!key.isAutoRepeat()) ++releases;
            return false;
        }
        if (key.isAutoRepeat()) ++repeats;
        return false;
    }
};

}  // namespace

TEST(DesktopKeys, LabShellButtonsTakeEnterAndKeypadEnter)
{
    RuntimeFolder runtime;
    BoxRecorder boxes;
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral(DEMO_LAB_PACKAGE)});
    ASSERT_TRUE(form->StartedUp());
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));

    // A locked chapter: Enter held until the keyboard repeats it explains
    // the lock once, when the key is let go; the repeated presses explain
    // nothing. (The toolkit tells a repeat from the key let go by the press
    // that follows at once; on a busy machine that press can come too late,
    // and the repeat is taken for a release and a new press.)
    MenuButtons[1]->setFocus();
    KeyCounter counter(MenuButtons[1]);
    ASSERT_TRUE(Xdotool({QStringLiteral("keydown"), QStringLiteral("Return")}));
    const bool repeated = WaitFor([&] { return counter.repeats > 0; });
    ASSERT_TRUE(Xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}));
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(counter.TakenUpToHere());
    EXPECT_GE(counter.releases, 1);
    EXPECT_EQ(boxes.boxes().size(), counter.releases);
    EXPECT_EQ(form->Pages->currentWidget(), form->tsMenu);

    // The experiment, once its prerequisites are passed; its workbench opens
    // with the focus on "Меню", which leads back to the menu.
    for (int i = 0; i < LabWork->Chapters.Count(); ++i) LabWork->Chapters.Items(i)->Passed = true;
    MenuButtons[2]->setFocus();
    Type({QStringLiteral("KP_Enter")});
    ASSERT_TRUE(WaitFor([&] { return form->Pages->currentWidget() == form->tsLab; }));
    EXPECT_EQ(QApplication::focusWidget(), form->btStop);
    Type({QStringLiteral("Return")});
    ASSERT_TRUE(WaitFor([&] { return form->Pages->currentWidget() == form->tsMenu; }));

    MenuButtons.last()->setFocus();
    Type({QStringLiteral("Return")});
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }));
}

TEST(DesktopKeys, VariantDialogTakesEnterOnItsOkButtonOnly)
{
    fotrel_testing::FotrelRun run;
    fotrel::TForm2& dialog = run.form2();
    bool openAfterEnterInTheEditBox = false;
    bool okFocusedByTab = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (!WaitFor([&] { return dialog.isActiveWindow() && dialog.Edit1->hasFocus(); })) {
            dialog.close();
            return;
        }
        KeyCounter counter(dialog.Edit1);
        Type({QStringLiteral("4"), QStringLiteral("Return"), QStringLiteral("KP_Enter")});
        openAfterEnterInTheEditBox =
            counter.TakenUpToHere() && dialog.isVisible() && dialog.Edit1->text() == QStringLiteral("4");
        Type({QStringLiteral("Tab")});
        okFocusedByTab = WaitFor([&] { return dialog.Button1->hasFocus(); });
        Type({QStringLiteral("Return")});
        if (!WaitFor([&] { return !dialog.isVisible(); })) dialog.close();
    });
    run.form1().SpeedButton2->click();

    EXPECT_TRUE(openAfterEnterInTheEditBox);
    EXPECT_TRUE(okFocusedByTab);
    EXPECT_EQ(run.form1().VariantNo, 4);
    EXPECT_TRUE(run.boxes().isEmpty());
}
