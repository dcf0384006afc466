// The boxes that the browser's pages ask for: shown as the program's own,
// answered to the page, never chained without end, never holding the
// browser, and never the cause of a page shown twice.

#include "webbrowser.h"

#include "markuptexts.h"
#include "pageboxes_watch.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

using platform::TPageBoxes;
using platform::TWebBrowser;
using testing_support::ClickButton;
using testing_support::PageBoxAnswerer;
using testing_support::ShownPageBox;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Отмена");

// Long enough for a stuck page to be noticed on a busy machine.
constexpr int NoticeLimitMs = platform::TPageWatch::StuckLimitMs + 30000;

QByteArray Page(const QString& title, const QString& script)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><script>%2</script></body></html>")
        .arg(title, script)
        .toUtf8();
}

// A browser in a window of its own, captioned as the program's window is.
class PageBoxesTest : public ::testing::Test {
protected:
    PageBoxesTest()
    {
        window.setWindowTitle(QStringLiteral("Лабораторная работа"));
        window.resize(500, 400);
        browser = new TWebBrowser(&window);
        browser->resize(500, 400);
        browser->SetPageFolder(dir.file(QStringLiteral("web")));
        window.show();
    }

    // Shows a page of the folder whose script runs at its load.
    void show(const QString& script, const QString& name = QStringLiteral("page.htm"))
    {
        dir.writeBytes(QStringLiteral("web/") + name, Page(QStringLiteral("page"), script));
        browser->Navigate(dir.file(QStringLiteral("web/") + name));
    }

    QString title() const { return browser && browser->View() ? browser->View()->title() : QString(); }
    bool titleIs(const QString& expected) const { return WaitFor([&] { return title() == expected; }, NoticeLimitMs); }

    TempDir dir;
    QWidget window;
    TWebBrowser* browser;
};

}  // namespace

TEST_F(PageBoxesTest, BoxesShowThePagesTextAsPlainTextUnderTheWindowsCaption)
{
    PageBoxAnswerer answerer([](QDialog& box) { ClickButton(box, Ok); });
    show("alert('<b>Внимание</b> & <img src=x>'); confirm('Продолжить?'); prompt('Ваше имя:', 'Студент');"
         "document.title = 'done';");
    ASSERT_TRUE(titleIs(QStringLiteral("done")));
    ASSERT_EQ(answerer.shown().size(), 3);
    const struct {
        QString text;
        QStringList buttons;
        bool field;
    } expected[] = {
        {QStringLiteral("<b>Внимание</b> & <img src=x>"), {Ok}, false},
        {QStringLiteral("Продолжить?"), {Ok, Cancel}, false},
        {QStringLiteral("Ваше имя:"), {Ok, Cancel}, true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ShownPageBox& box = answerer.shown()[i];
        EXPECT_EQ(box.caption, QStringLiteral("Лабораторная работа"));
        EXPECT_EQ(box.text, expected[i].text);
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_EQ(box.buttons, expected[i].buttons);
        EXPECT_EQ(box.field, expected[i].field);
        // From the page's second box on, the page may be silenced.
        EXPECT_EQ(box.silence, i > 0);
    }
}

// A page's text that looks like markup reads no file and is drawn as it is.
TEST_F(PageBoxesTest, APagesTextWrittenAsMarkupReadsNothing)
{
    const testing_support::MarkupTexts markups;
    for (const testing_support::Markup markup : testing_support::AllMarkups()) {
        SCOPED_TRACE(testing_support::MarkupName(markup));
        PageBoxAnswerer answerer([](QDialog& box) { ClickButton(box, Ok); });
        const QString text = markups.Text(markup);
        show(QStringLiteral("alert('%1'); document.title = '%2';").arg(text, testing_support::MarkupName(markup)));
        ASSERT_TRUE(titleIs(QString::fromLatin1(testing_support::MarkupName(markup))));
        ASSERT_EQ(answerer.shown().size(), 1);
        EXPECT_EQ(answerer.shown().first().text, text);
    }
    EXPECT_FALSE(markups.FilesOpened());
}

TEST_F(PageBoxesTest, AnswersReachThePage)
{
    const struct {
        const char* asked;
        std::function<void(QDialog&)> answer;
        QString result;
    } cases[] = {
        {"confirm('Да?')", [](QDialog& b) { ClickButton(b, Ok); }, "true"},
        {"confirm('Да?')", [](QDialog& b) { ClickButton(b, Cancel); }, "false"},
        {"confirm('Да?')", [](QDialog& b) { b.close(); }, "false"},
        {"prompt('Имя?', 'Студент')",
         [](QDialog& b) {
             testing_support::TypeIntoField(b, QStringLiteral("Иванов И. И."));
             ClickButton(b, Ok);
         },
         "Иванов И. И."},
        {"prompt('Имя?', 'Студент')", [](QDialog& b) { ClickButton(b, Ok); }, "Студент"},
        {"prompt('Имя?', 'Студент')", [](QDialog& b) { ClickButton(b, Cancel); }, "null"},
        {"prompt('Имя?', 'Студент')", [](QDialog& b) { b.close(); }, "null"},
        {"alert('Готово')", [](QDialog& b) { ClickButton(b, Ok); }, "undefined"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // Each page's title tells its case, so that no earlier page answers for it.
        const QString marker = QString::number(++number) + u' ';
        SCOPED_TRACE(marker.toStdString() + c.asked);
        PageBoxAnswerer answerer(c.answer);
        show(QStringLiteral("document.title = '%1' + String(%2);").arg(marker, QString::fromUtf8(c.asked)));
        EXPECT_TRUE(titleIs(marker + c.result)) << title().toStdString();
        EXPECT_EQ(answerer.shown().size(), 1);
    }
}

// A page that asks for box after box, answered at once each time: it shows
// three boxes, the first alone and two that follow their predecessor's
// answer within the chain's gap; the rest are answered at once.
TEST_F(PageBoxesTest, ABoxLoopEndsAfterThreeBoxes)
{
    const struct {
        const char* what;
        const char* ask;
        const char* answered;  // what the page's later boxes answer
    } loops[] = {
        {"alert", "alert('Ещё ' + i)", "undefined"},
        {"confirm", "confirm('Ещё ' + i)", "false"},
        {"prompt", "prompt('Ещё ' + i, 'да')", "null"},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.what);
        PageBoxAnswerer answerer([](QDialog& box) { ClickButton(box, Ok); });
        show(QStringLiteral("var last; for (var i = 0; i < 1000; ++i) last = %1; document.title = 'done ' + last;")
                 .arg(QString::fromLatin1(loop.ask)));
        ASSERT_TRUE(titleIs(QStringLiteral("done ") + QString::fromLatin1(loop.answered)));
        EXPECT_EQ(answerer.shown().size(), TPageBoxes::ChainedBoxLimit + 1);
    }
}

TEST_F(PageBoxesTest, TheCheckBoxEndsThePagesBoxes)
{
    PageBoxAnswerer answerer([](QDialog& box) {
        testing_support::TickSilence(box);
        ClickButton(box, Ok);
    });
    show("for (var i = 0; i < 10; ++i) alert(i); document.title = 'done ' + confirm('Ещё?');");
    ASSERT_TRUE(titleIs(QStringLiteral("done false")));
    ASSERT_EQ(answerer.shown().size(), 2);
    EXPECT_FALSE(answerer.shown()[0].silence);
    EXPECT_TRUE(answerer.shown()[1].silence);
    EXPECT_EQ(TPageBoxes::SilenceCaption(), QStringLiteral("Больше не показывать окна этой страницы"));

    // The next page the program shows has its boxes again.
    show("document.title = 'next ' + confirm('Ещё?');", QStringLiteral("next.htm"));
    EXPECT_TRUE(titleIs(QStringLiteral("next true")));
    EXPECT_EQ(answerer.shown().size(), 3);
}

// However long the student reads the box that a page shows while it loads,
// the page is not taken for stuck: the box shows once, the page runs once.
TEST_F(PageBoxesTest, ABoxAtLoadShowsOnceHoweverLongItIsRead)
{
    PageBoxAnswerer answerer([](QDialog& box) {
        QTimer::singleShot(platform::TPageWatch::StuckLimitMs * 3 / 2, &box, [&box] { ClickButton(box, Ok); });
    });
    show("var runs = Number(localStorage.getItem('runs')) + 1; localStorage.setItem('runs', runs);"
         "alert('Прочитайте внимательно'); document.title = 'runs ' + runs;");
    ASSERT_TRUE(titleIs(QStringLiteral("runs 1")));
    EXPECT_EQ(answerer.shown().size(), 1);
}

// While a box is up, the program leads: a navigation, the page left for
// another stage, the window closing; the box closes as "Отмена".
TEST_F(PageBoxesTest, TheProgramClosesTheOpenBoxAndGoesOn)
{
    dir.writeBytes(QStringLiteral("web/next.htm"), Page(QStringLiteral("next"), QString()));
    const struct {
        const char* what;
        std::function<void(TWebBrowser&, QWidget&)> act;
        bool navigates;
    } ways[] = {
        {"navigation", [this](TWebBrowser& b, QWidget&) { b.Navigate(dir.file(QStringLiteral("web/next.htm"))); }, true},
        {"the page left", [](TWebBrowser& b, QWidget&) { b.LeavePage(); }, false},
        {"the window hidden", [](TWebBrowser&, QWidget& w) { w.hide(); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        window.show();
        bool acted = false;
        PageBoxAnswerer answerer([&](QDialog&) {
            if (acted) return;
            acted = true;
            way.act(*browser, window);
        });
        show("sessionStorage.setItem('first', String(confirm('Первый?')));"
             "sessionStorage.setItem('second', String(confirm('Второй?')));");
        ASSERT_TRUE(WaitFor([&] { return acted && !answerer.open(); }, NoticeLimitMs));
        if (way.navigates) {
            // The page left goes with its script; the next one shows.
            EXPECT_TRUE(titleIs(QStringLiteral("next")));
            EXPECT_EQ(answerer.shown().size(), 1);
        } else {
            // The page goes on at once, and its later box is answered at once.
            EXPECT_TRUE(WaitFor([&] {
                return testing_support::RunInView(browser->View(), "sessionStorage.getItem('second')").toString()
                       == QStringLiteral("false");
            }));
            EXPECT_EQ(testing_support::RunInView(browser->View(), "sessionStorage.getItem('first')").toString(),
                      QStringLiteral("false"));
            EXPECT_EQ(answerer.shown().size(), 1);
        }
    }
}

// A page left in a loop of boxes, once its boxes are answered at once, goes
// on asking until the next page replaces it: the next page shows, and none
// of the old page's boxes with it.
TEST_F(PageBoxesTest, APageLeftInALoopOfBoxesShowsNoneOverTheNextPage)
{
    dir.writeBytes(QStringLiteral("web/next.htm"), Page(QStringLiteral("next"), QString()));
    const struct {
        const char* what;
        std::function<void(TWebBrowser&, QDialog&, int)> answer;  // given the box's number
        int shown;  // when the page's boxes have ended
    } endings[] = {
        {"the page left", [](TWebBrowser& b, QDialog& box, int n) { n == 1 ? b.LeavePage() : ClickButton(box, Ok); }, 1},
        {"the check box",
         [](TWebBrowser&, QDialog& box, int) {
             testing_support::TickSilence(box);
             ClickButton(box, Ok);
         },
         2},
        {"the chain", [](TWebBrowser&, QDialog& box, int) { ClickButton(box, Ok); }, TPageBoxes::ChainedBoxLimit + 1},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        int number = 0;
        PageBoxAnswerer answerer([&](QDialog& box) { ending.answer(*browser, box, ++number); });
        show("setTimeout(function () { for (;;) confirm('Ещё?'); }, 100);");
        ASSERT_TRUE(WaitFor([&] { return answerer.shown().size() >= ending.shown && !answerer.open(); }, NoticeLimitMs));
        browser->Navigate(dir.file(QStringLiteral("web/next.htm")));
        EXPECT_TRUE(titleIs(QStringLiteral("next")));
        EXPECT_EQ(answerer.shown().size(), ending.shown);
    }
}

// The browser may go while a page's box is up: the box closes, and the page
// and its profile go once the box has returned, the page first.
TEST_F(PageBoxesTest, ABrowserThatGoesWhileABoxIsUpTakesThePageAlongAfterIt)
{
    QPointer<QWebEnginePage> page;
    QPointer<QObject> profile;
    PageBoxAnswerer answerer([&](QDialog&) {
        page = browser->View()->page();
        profile = page->profile();
        QObject::connect(page, &QObject::destroyed, [&] { EXPECT_FALSE(profile.isNull()) << "the profile went first"; });
        delete browser;
        browser = nullptr;
    });
    show("alert('Прочитайте');");
    ASSERT_TRUE(WaitFor([&] { return !browser && page.isNull() && profile.isNull(); }, NoticeLimitMs));
    EXPECT_EQ(answerer.shown().size(), 1);
    EXPECT_EQ(answerer.open(), nullptr);
}
