// The HTML view's page stays until the program gives the next one: links,
// refreshes, scripts and the history move nowhere; anchors of the page still
// scroll it, and forms still reach the program.

#include "htmlview.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

using platform::THTMLViewer;
using testing_support::Ansi;
using testing_support::CurrentDir;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

// A shown view in a lab folder that holds a page the links point at.
class HtmlNavigationTest : public ::testing::Test {
protected:
    HtmlNavigationTest() : current(lab.path())
    {
        lab.writeAnsi("other.htm", QStringLiteral("<html><head><title>Чужая</title></head><body>other</body></html>"));
        viewer.resize(640, 400);
        viewer.show();
        QObject::connect(&viewer, &THTMLViewer::PageLoaded, [this](bool ok) { loaded.append(ok); });
        QObject::connect(&viewer, &THTMLViewer::FormSubmit,
                         [this](const QString& action, const QString&, const QString&, const QString&,
                                const QStringList& results) { submissions.append(action + ":" + results.join(",")); });
    }

    // Loads the page and marks its document, so that a reload shows too.
    bool load(const QByteArray& html)
    {
        loaded.clear();
        ended = 0;
        newWindows = 0;
        viewer.LoadFromString(html);
        watchPage();
        if (!WaitFor([this] { return !loaded.isEmpty(); }) || !loaded.first()) return false;
        evaluate("document.body.dataset.kept = 'yes'");
        return true;
    }

    // Counts the loads of the page that end (the page's own first, then
    // each navigation, refused or taken) and the new windows asked for.
    void watchPage()
    {
        if (watching) return;
        watching = true;
        QWebEnginePage* page = viewer.View()->page();
        QObject::connect(page, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& loading) {
            if (loading.status() != QWebEngineLoadingInfo::LoadStartedStatus) ++ended;
        });
        QObject::connect(page, &QWebEnginePage::newWindowRequested, [this] { ++newWindows; });
    }

    // What an action of the page asks for: a navigation of the page, a new
    // window, or nothing at all.
    enum class Asks { Navigation, NewWindow, Nothing };

    // Waits until what the action asked for has ended, whether the view let
    // it happen or not; after an action that asks for nothing, until a
    // navigation that the test asks for later has ended.
    bool waitForItsEnd(Asks asks, int navigationsBefore = 0)
    {
        switch (asks) {
        case Asks::Navigation:
            return WaitFor([&] { return ended > 1 + navigationsBefore; });
        case Asks::NewWindow:
            return WaitFor([&] { return newWindows > 0; });
        case Asks::Nothing:
            evaluate("location.href = 'other.htm?later'");
            return WaitFor([&] { return ended > 1 + navigationsBefore; });
        }
        return false;
    }

    QVariant evaluate(const QString& script) { return testing_support::RunInView(viewer.View(), script); }

    // The marked document, or what replaced it.
    QString shown()
    {
        return evaluate("document.body && document.body.dataset.kept ? 'lab page' : document.title").toString();
    }

    TempDir lab;
    CurrentDir current;
    THTMLViewer viewer;
    QList<bool> loaded;
    QStringList submissions;
    bool watching = false;
    int ended = 0;
    int newWindows = 0;
};

// A page with the marker, a tall body (so that anchors scroll), an anchor
// target at its end, and the given markup in its head and body.
QByteArray LabPage(const QString& head, const QString& body = {})
{
    QString tall;
    for (int line = 0; line < 300; ++line) tall += QStringLiteral("<p>Строка %1</p>").arg(line);
    return Ansi(QStringLiteral("<html><head><title>Лаба</title>%1</head><body><p id=mark>Теория</p>%2%3"
                               "<p id=end>Конец</p></body></html>")
                    .arg(head, body, tall));
}

}  // namespace

TEST_F(HtmlNavigationTest, NavigationsOfThePageLeaveItInPlace)
{
    using Asks = HtmlNavigationTest::Asks;
    const struct {
        const char* what;
        const char* head;
        const char* body;
        const char* action;  // run in the view's own world, if any
        Asks asks;
    } cases[] = {
        {"link click", "", "<a id=go href=\"other.htm\">Дальше</a>", "document.getElementById('go').click()",
         Asks::Navigation},
        {"link to the page's own address", "", "<a id=go href=\".page\">Снова</a>",
         "document.getElementById('go').click()", Asks::Navigation},
        {"link with a target", "", "<a id=go href=\"other.htm\" target=\"_blank\">Окно</a>",
         "document.getElementById('go').click()", Asks::NewWindow},
        {"link to a named window", "", "<a id=go href=\"other.htm\" target=\"side\">Окно</a>",
         "document.getElementById('go').click()", Asks::NewWindow},
        {"link to the top from a frame", "", "<iframe id=f srcdoc=\"<a id=go target=_top href=other.htm>x</a>\">",
         "document.getElementById('f').contentDocument.getElementById('go').click()", Asks::Navigation},
        {"javascript: link", "", "<a id=go href=\"javascript:location.href='other.htm'\">Скрипт</a>",
         "document.getElementById('go').click()", Asks::Nothing},
        {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0; url=other.htm\">", "", nullptr, Asks::Navigation},
        {"script of the view's world", "", "", "location.href = 'other.htm'", Asks::Navigation},
        {"reload", "", "", "location.reload()", Asks::Navigation},
        {"form sent past the capture", "", "<form id=f action=\"other.htm\"></form>",
         "HTMLFormElement.prototype.submit.call(document.getElementById('f'))", Asks::Navigation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(LabPage(QString::fromUtf8(c.head), QString::fromUtf8(c.body))));
        if (c.action) evaluate(QString::fromUtf8(c.action));
        ASSERT_TRUE(waitForItsEnd(c.asks));
        EXPECT_EQ(shown(), QStringLiteral("lab page"));
        EXPECT_EQ(loaded, QList<bool>{true}) << "no other page was reported";
    }
}

TEST_F(HtmlNavigationTest, HistoryLeadsBackToNoEarlierPage)
{
    ASSERT_TRUE(load(Ansi(QStringLiteral("<html><body><p id=first>Первая</p></body></html>"))));
    ASSERT_TRUE(load(LabPage({})));
    const QUrl page = viewer.View()->url();
    viewer.View()->page()->triggerAction(QWebEnginePage::Back);
    ASSERT_TRUE(waitForItsEnd(Asks::Navigation));
    EXPECT_EQ(shown(), QStringLiteral("lab page"));
    evaluate("history.back()");
    ASSERT_TRUE(waitForItsEnd(Asks::Navigation, 1));
    EXPECT_EQ(shown(), QStringLiteral("lab page"));
    EXPECT_EQ(viewer.View()->url(), page);
}

TEST_F(HtmlNavigationTest, AnchorLinksStillScrollThePage)
{
    ASSERT_TRUE(load(LabPage({}, QStringLiteral("<a id=go href=\"#end\">В конец</a>"))));
    ASSERT_EQ(evaluate("window.scrollY").toInt(), 0);
    evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(WaitFor([this] { return evaluate("window.scrollY").toInt() > 1000; }));
    EXPECT_EQ(shown(), QStringLiteral("lab page"));
}

TEST_F(HtmlNavigationTest, FormsStillReachTheProgramAndTheNextPageStillLoads)
{
    ASSERT_TRUE(load(LabPage({}, QStringLiteral("<form id=f action=\":quest\" method=post>"
                                                "<input type=hidden name=q1 value=a></form>"))));
    evaluate("document.getElementById('f').requestSubmit()");
    ASSERT_TRUE(WaitFor([this] { return !submissions.isEmpty(); }));
    EXPECT_EQ(submissions, QStringList{":quest:q1=a"});
    ASSERT_TRUE(waitForItsEnd(Asks::Nothing));
    EXPECT_EQ(shown(), QStringLiteral("lab page"));

    ASSERT_TRUE(load(Ansi(QStringLiteral("<html><head><title>Следующая</title></head><body></body></html>"))));
    EXPECT_EQ(evaluate("document.title").toString(), QStringLiteral("Следующая"));
}

TEST(HtmlViewRenderer, StartedAheadItReportsOnlyThePagesItIsGiven)
{
    THTMLViewer viewer;
    viewer.show();
    QList<bool> loaded;
    bool started = false;
    QObject::connect(&viewer, &THTMLViewer::PageLoaded, [&](bool ok) { loaded.append(ok); });
    QObject::connect(&viewer, &THTMLViewer::RendererStarted, [&] { started = true; });
    EXPECT_EQ(viewer.View(), nullptr) << "the renderer waits for its start";

    viewer.StartRenderer();
    ASSERT_NE(viewer.View(), nullptr);
    QWebEngineView* view = viewer.View();
    ASSERT_TRUE(WaitFor([&] { return started; })) << "the empty start page has loaded";
    EXPECT_TRUE(loaded.isEmpty()) << "the empty start page is not a page of the program";

    viewer.StartRenderer();
    EXPECT_EQ(viewer.View(), view);
    viewer.LoadFromString(Ansi(QStringLiteral("<html><head><title>Первая</title></head></html>")));
    ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded, QList<bool>{true});
    EXPECT_EQ(view->title(), QStringLiteral("Первая"));
}
