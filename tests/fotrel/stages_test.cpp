/*
 * Checks which controls the main window enables and shows at each stage of a lab run, as captured
 * by CaptureStage. The helpers give the expected row for each stage: greeting, variant chosen,
 * theory, test, finished test and work pages. Browser width is 1 at the greeting and during the
 * test, 0 after a variant is chosen, and 640 for theory and work. The tests run on the sample
 * pages and on an empty folder. They also cover Escape and the exit button, other keys reaching
 * their control, and the order the window's widgets are stacked in.
 */
#include "fotrel_windows.h"

#include "QuestionBank.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace fotrel_testing;

namespace {

// The sample lab folder that holds "web" with the theory and work pages.
QString SampleFolder()
{
    // The path is resolved from this source file's own folder, so it holds whichever folder the
    // tests are run from.
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../examples/fotrel-web"));
}

// The context object is destroyed on return, which disconnects the lambda before the local flag it
// writes goes away.
QString PageTitleAfterLoad(platform::TWebBrowser& browser)
{
    QObject context;
    bool finished = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, &context, [&] { finished = true; });
    testing_support::WaitFor([&] { return finished; });
    return browser.View()->title();
}

const StageRow GreetingStage{true, false, false, false, true, 1, false, true, Greeting(), Quiz::Hidden, false, false};
const StageRow TheoryStage{false, false, true, false, true, 640, true, false, {}, Quiz::Hidden, false, false};

StageRow VariantStage(const QString& text)
{
    return {false, true, false, false, true, 0, false, true, text, Quiz::Hidden, false, false};
}
StageRow TestStage(const QString& text)
{
    return {false, false, false, true, true, 1, true, true, text, Quiz::Shown, false, false};
}
StageRow FinishedStage(int score)
{
    return {false, false, false, true, true, 1, true, true, ScoreLine(score), Quiz::Hidden, false, false};
}
StageRow WorkStage(bool forward, bool back)
{
    return {false, false, false, false, true, 640, true, false, {}, Quiz::Hidden, forward, back};
}

// Only a press is sent, with no release.
void PressEscape(QWidget* focused)
{
    focused->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(focused, &press);
}

}  // namespace

TEST(LabWindow, StagesFollowOneAnotherOnTheSamplePages)
{
    FotrelRun run(SampleFolder());
    auto& f = run.form1();
    const QString web = QDir::currentPath() + QStringLiteral("/web/");
    EXPECT_EQ(CaptureStage(f), GreetingStage);
    // The greeting's length is pinned in characters.
    EXPECT_EQ(f.StaticText1->text().size(), 133);

    run.chooseVariant({QStringLiteral("1")});
    EXPECT_EQ(CaptureStage(f), VariantStage(QStringLiteral("Ваш вариант 1")));

    f.SpeedButton3->click();
    EXPECT_EQ(CaptureStage(f), TheoryStage);
    // FotrelRun made the sample folder current, so the theory page is looked up under its "web"
    // folder.
    EXPECT_EQ(run.navigatedFile(), web + QStringLiteral("для лабы.htm"));
    EXPECT_EQ(PageTitleAfterLoad(*f.WebBrowser1), QStringLiteral("Теория: излучатели ВОСП"));

    f.SpeedButton4->click();
    EXPECT_EQ(CaptureStage(f), TestStage(QStringLiteral("Вопрос 1: ") + QString::fromUtf8(fotrel::QuestionBank[0].text)));
    EXPECT_EQ(f.RadioButton2->text(), QStringLiteral("светоизлучающие диоды и лазеры"));

    // Ten presses with nothing checked end the test with a score of 0.
    for (int press = 1; press <= 10; ++press) f.BitBtn1->click();
    EXPECT_EQ(CaptureStage(f), FinishedStage(0));

    f.SpeedButton5->click();
    EXPECT_EQ(CaptureStage(f), WorkStage(true, false));
    EXPECT_EQ(run.navigatedFile(), web + QStringLiteral("1.htm"));
    EXPECT_EQ(f.PageNo, 1);
    EXPECT_TRUE(run.boxes().isEmpty());
}

// With no pages on disk the URLs are still set. The only box in this run is the one raised by
// starting the test without a variant.
TEST(LabWindow, WithoutWebFolderStagesChangeAndPagesStepFromOneToEightAndBack)
{
    FotrelRun run;  // an empty folder: no "web" in it
    auto& f = run.form1();
    const QString web = run.folder() + QStringLiteral("/web/");

    // An empty list makes chooseVariant close the dialog at once. The stage still moves on, but
    // the greeting text stays.
    run.chooseVariant({});  // closed without a number
    EXPECT_EQ(CaptureStage(f), VariantStage(Greeting()));
    f.SpeedButton3->click();
    EXPECT_EQ(CaptureStage(f), TheoryStage);
    EXPECT_EQ(run.navigatedFile(), web + QStringLiteral("для лабы.htm"));

    f.SpeedButton4->click();
    ASSERT_EQ(run.boxes().size(), 1);
    EXPECT_EQ(run.boxes()[0].text, QStringLiteral("Выберите вариант"));
    // A test started without a variant enables the work button but keeps the quiz hidden and
    // QuestionNo at 0.
    EXPECT_EQ(CaptureStage(f), (StageRow{false, false, false, true, true, 1, true, true, Greeting(), Quiz::Hidden,
                                         false, false}));
    EXPECT_EQ(f.QuestionNo, 0);

    f.SpeedButton5->click();
    EXPECT_EQ(run.navigatedFile(), web + QStringLiteral("1.htm"));
    // "Вперед" is hidden on page 8 and "Назад" is hidden on page 1, as WorkStage(page < 8, …) and
    // WorkStage(…, page > 1) expect.
    for (int page = 2; page <= 8; ++page) {
        f.BitBtn2->click();
        SCOPED_TRACE(page);
        EXPECT_EQ(f.PageNo, page);
        EXPECT_EQ(run.navigatedFile(), web + QString::number(page) + QStringLiteral(".htm"));
        EXPECT_EQ(CaptureStage(f), WorkStage(page < 8, true));
    }
    for (int page = 7; page >= 1; --page) {
        f.BitBtn3->click();
        SCOPED_TRACE(page);
        EXPECT_EQ(f.PageNo, page);
        EXPECT_EQ(run.navigatedFile(), web + QString::number(page) + QStringLiteral(".htm"));
        EXPECT_EQ(CaptureStage(f), WorkStage(true, page > 1));
    }
    EXPECT_EQ(run.boxes().size(), 1);
}

// Opening the work pages at question 4 hides the caption and the quiz. The caption text itself is
// kept and the score line is never written.
TEST(LabWindow, WorkPagesDuringTheTestEndItWithoutAScore)
{
    FotrelRun run;
    auto& f = run.form1();
    run.startTest(1);
    for (int press = 1; press <= 3; ++press) f.BitBtn1->click();
    ASSERT_EQ(f.QuestionNo, 4);

    f.SpeedButton5->click();

    EXPECT_EQ(CaptureStage(f), WorkStage(true, false));
    EXPECT_TRUE(f.StaticText1->text().startsWith(QStringLiteral("Вопрос 4: ")));
}

TEST(LabWindow, EscapeDuringTheTestAndExitCloseTheWindow)
{
    // The ways to close: Escape on a radio button or on "Далее" during the test, and the exit
    // button.
    const std::function<void(fotrel::TForm1&)> ways[] = {
        [](fotrel::TForm1& f) { PressEscape(f.RadioButton3); },
        [](fotrel::TForm1& f) { PressEscape(f.BitBtn1); },
        [](fotrel::TForm1& f) { f.SpeedButton6->click(); },
    };
    for (const auto& close : ways) {
        FotrelRun run;
        run.startTest(2);
        ASSERT_TRUE(run.form1().isVisible());
        QApplication::setActiveWindow(&run.form1());

        close(run.form1());

        EXPECT_FALSE(run.form1().isVisible());
    }
}

// Space on a focused radio button checks it and leaves the window open, unlike Escape.
TEST(LabWindow, OtherKeysReachTheFocusedControl)
{
    FotrelRun run;
    run.startTest(2);
    QApplication::setActiveWindow(&run.form1());
    run.form1().RadioButton1->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(run.form1().RadioButton1, &space);
    QApplication::sendEvent(run.form1().RadioButton1, &release);

    EXPECT_TRUE(run.form1().isVisible());
    EXPECT_TRUE(run.form1().RadioButton1->isChecked());
}

// Sibling widgets appear in children() from bottom to top, so this list pins the stacking order.
// The browser sits above the quiz controls and below the caption and "Далее".
TEST(LabWindow, PagePaneLiesOverTheQuizAndUnderTheText)
{
    FotrelRun run;
    auto& f = run.form1();
    const QList<QWidget*> bottomToTop{f.SpeedButton1, f.BitBtn2,      f.Panel1,       f.RadioGroup1,
                                      f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4,
                                      f.RadioButton5, f.WebBrowser1,  f.StaticText1,  f.BitBtn1,
                                      f.BitBtn3};
    QList<QWidget*> stacked;
    for (QObject* child : f.children())
        if (bottomToTop.contains(child)) stacked << static_cast<QWidget*>(child);
    EXPECT_EQ(stacked, bottomToTop);

    EXPECT_EQ(f.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    // The main window has a close button but no minimize or maximize button. The dialog has
    // neither a system menu nor a close button.
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(run.form2().windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
}
