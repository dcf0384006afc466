// The lab window with a theory page that asks for box after box, on a real
// desktop: the student answers the boxes with the keyboard and presses the
// stage buttons with the mouse. Every loop of boxes ends after a few
// answers, and while a box is up the stage buttons, "Выход" and the window
// manager's close key still work.

#include "../fotrel/fotrel_windows.h"
#include "pageboxes.h"
#include "pageboxes_watch.h"
#include "pagewatch.h"
#include "testfiles.h"
#include "xserver.h"

#include <QDialog>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

using fotrel_testing::FotrelRun;
using testing_support::ClickOn;
using testing_support::PageBoxAnswerer;
using testing_support::TempDir;
using testing_support::Type;
using testing_support::WaitFor;
using testing_support::Xdotool;

namespace {

// Long enough for every box of a loop, and for a stuck page to be noticed,
// on a busy machine.
constexpr int LoopLimitMs = platform::TPageWatch::StuckLimitMs + 30000;

QByteArray TitledPage(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><p>Излучатели ВОСП</p>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// The lab window in a folder whose theory page runs the script, and whose
// first work page is plain; the theory stage is open, and the window is up
// and active.
class DesktopPageBoxes : public ::testing::Test {
protected:
    void open(const QString& theoryScript)
    {
        lab.writeBytes(QStringLiteral("web/для лабы.htm"),
                       TitledPage(QStringLiteral("Теория"), QStringLiteral("<script>%1</script>").arg(theoryScript)));
        lab.writeBytes(QStringLiteral("web/1.htm"), TitledPage(QStringLiteral("1"), QString()));
        run.emplace(lab.path());
        ASSERT_TRUE(WaitFor([&] { return form().isActiveWindow(); }));
        form().SpeedButton3->setEnabled(true);
    }

    fotrel::TForm1& form() { return run->form1(); }
    // The title of the page shown, once the browser shows one.
    QString title() { return form().WebBrowser1->View() ? form().WebBrowser1->View()->title() : QString(); }

    // Presses the default button of the box that is up with Enter, first
    // typing into a prompt's field.
    static void answerWithEnter(QDialog& box, const QString& typed = QString())
    {
        if (!WaitFor([&] { return box.isActiveWindow(); })) return;
        if (!typed.isEmpty()) Xdotool({QStringLiteral("type"), typed});
        Type({QStringLiteral("Return")});
    }

    TempDir lab;
    std::optional<FotrelRun> run;
};

struct BoxLoop {
    const char* name;
    const char* script;
    const char* typed;  // into a prompt's field
};

const BoxLoop Loops[] = {
    {"alert_once_loaded", "setTimeout(function () { for (;;) alert('Прочитайте раздел'); }, 300);", ""},
    {"confirm_once_loaded", "setTimeout(function () { for (;;) confirm('Прочитали?'); }, 300);", ""},
    {"prompt_once_loaded", "setTimeout(function () { for (;;) prompt('Ваше имя?', ''); }, 300);", "Ivanov"},
    {"alert_while_loading", "for (;;) alert('Прочитайте раздел');", ""},
    {"alert_every_second", "setInterval(function () { alert('Прочитайте раздел'); }, 1000);", ""},
};

class DesktopBoxLoop : public DesktopPageBoxes, public ::testing::WithParamInterface<size_t> {};

}  // namespace

TEST_P(DesktopBoxLoop, EndsAfterThreeAnswersAndTheStagesGoOn)
{
    const BoxLoop& loop = Loops[GetParam()];
    ASSERT_NO_FATAL_FAILURE(open(QString::fromUtf8(loop.script)));
    PageBoxAnswerer answerer([&](QDialog& box) { answerWithEnter(box, QString::fromUtf8(loop.typed)); });
    ClickOn(*form().SpeedButton3);  // "Теория"

    const int shown = platform::TPageBoxes::ChainedBoxLimit + 1;
    ASSERT_TRUE(WaitFor([&] { return answerer.shown().size() >= shown && !answerer.open(); }, LoopLimitMs))
        << answerer.shown().size();
    EXPECT_EQ(answerer.shown().first().caption, QStringLiteral("Лабораторная работа"));

    ClickOn(*form().SpeedButton4);  // "Допуск": no variant yet, the message says so
    ASSERT_TRUE(WaitFor([&] { return form().SpeedButton5->isEnabled(); }));
    EXPECT_EQ(run->boxes().size(), 1);
    ClickOn(*form().SpeedButton6);  // "Выход"
    EXPECT_TRUE(WaitFor([&] { return !form().isVisible(); }));
    EXPECT_EQ(answerer.shown().size(), shown);
}

INSTANTIATE_TEST_SUITE_P(Loops, DesktopBoxLoop, ::testing::Range(size_t(0), std::size(Loops)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(Loops[info.param].name); });

// "Допуск" pressed while a box is up: the box closes and the page shows no
// more; "Выполнение" then shows the first work page, the looping theory
// page replaced once it is found stuck.
TEST_F(DesktopPageBoxes, TheNextStageClosesTheOpenBoxForGood)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("setTimeout(function () { for (;;) alert('Прочитайте раздел'); }, 300);")));
    bool pressed = false;
    PageBoxAnswerer answerer([&](QDialog& box) {
        if (pressed) return answerWithEnter(box);  // a box that should not have come
        if (!WaitFor([&] { return box.isActiveWindow(); })) return;
        pressed = true;
        ClickOn(*form().SpeedButton4);
    });
    ClickOn(*form().SpeedButton3);
    ASSERT_TRUE(WaitFor([&] { return pressed && form().SpeedButton5->isEnabled() && !answerer.open(); }, LoopLimitMs));

    ClickOn(*form().SpeedButton5);  // "Выполнение"
    EXPECT_TRUE(WaitFor([&] { return title() == QStringLiteral("1"); }, LoopLimitMs));
    EXPECT_EQ(answerer.shown().size(), 1);
    EXPECT_FALSE(form().BitBtn2->isHidden());
}

namespace {

struct Closing {
    const char* name;
    std::function<void(fotrel::TForm1&)> close;
};

const Closing Closings[] = {
    {"exit_button", [](fotrel::TForm1& f) { ClickOn(*f.SpeedButton6); }},
    // The window manager's close key, on the lab window made active by a
    // click beside the stage buttons.
    {"alt_f4", [](fotrel::TForm1& f) {
         ClickOn(*f.Panel1, QPoint(f.Panel1->width() / 2, f.Panel1->height() - 40));
         WaitFor([&] { return f.isActiveWindow(); });
         Type({QStringLiteral("alt+F4")});
     }},
};

class DesktopClosingWithABox : public DesktopPageBoxes, public ::testing::WithParamInterface<size_t> {};

}  // namespace

TEST_P(DesktopClosingWithABox, ClosesTheWindowAndTheBox)
{
    const Closing& closing = Closings[GetParam()];
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("setTimeout(function () { for (;;) alert('Прочитайте раздел'); }, 300);")));
    bool acted = false;
    PageBoxAnswerer answerer([&](QDialog& box) {
        if (acted) return answerWithEnter(box);  // a box that should not have come
        if (!WaitFor([&] { return box.isActiveWindow(); })) return;
        acted = true;
        closing.close(form());
    });
    ClickOn(*form().SpeedButton3);
    EXPECT_TRUE(WaitFor([&] { return acted && !form().isVisible() && !answerer.open(); }, LoopLimitMs));
    EXPECT_EQ(answerer.shown().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Closings, DesktopClosingWithABox, ::testing::Range(size_t(0), std::size(Closings)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Closings[info.param].name);
                         });

// A work page that the student has clicked may ask before it is left; the
// next page does not wait for that answer, and no box shows.
TEST_F(DesktopPageBoxes, APageThatAsksBeforeItIsLeftDoesNotHoldTheNextPage)
{
    ASSERT_NO_FATAL_FAILURE(open(QString()));
    lab.writeBytes(QStringLiteral("web/1.htm"),
                   TitledPage(QStringLiteral("1"),
                              QStringLiteral("<script>addEventListener('beforeunload', function (e) {"
                                             " e.preventDefault(); e.returnValue = 'Остаться?'; });"
                                             "addEventListener('click', function () { document.title = 'clicked'; });"
                                             "</script>")));
    lab.writeBytes(QStringLiteral("web/2.htm"), TitledPage(QStringLiteral("2"), QString()));
    PageBoxAnswerer answerer([&](QDialog& box) { answerWithEnter(box); });
    form().SpeedButton5->setEnabled(true);
    form().WebBrowser1->SetVisible(true);  // as the theory stage left it
    ClickOn(*form().SpeedButton5);  // "Выполнение"
    ASSERT_TRUE(WaitFor([&] { return title() == QStringLiteral("1"); }));
    ClickOn(*form().WebBrowser1);
    ASSERT_TRUE(WaitFor([&] { return title() == QStringLiteral("clicked"); }));

    ClickOn(*form().BitBtn2);  // "Вперед"
    EXPECT_TRUE(WaitFor([&] { return title() == QStringLiteral("2"); }));
    EXPECT_TRUE(answerer.shown().isEmpty());
    EXPECT_EQ(form().PageNo, 2);
}
