// The HTML view's renderer: one that ends or stops answering while the view
// shows its page is reported, and the next page shows in a fresh renderer;
// one that the page keeps busy for a while is none of that.

#include "htmlview.h"
#include "pagewatch.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <iterator>

#include <csignal>

using platform::THTMLViewer;
using platform::TPageWatch;
using testing_support::Ansi;
using testing_support::CurrentDir;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

// Ways a renderer fails: it is killed (as the system's memory guard kills
// it), or it never finishes a piece of work.
enum class Failure { Killed, Hung };

void Fail(QWebEnginePage* page, Failure how)
{
    if (how == Failure::Killed) ::kill(pid_t(page->renderProcessPid()), SIGKILL);
    else
        page->runJavaScript(QStringLiteral("for (;;) {}"), QWebEngineScript::ApplicationWorld);
}

// Long enough for a stuck renderer to be noticed on a busy machine.
constexpr int NoticeLimitMs = TPageWatch::StuckLimitMs + 30000;

class HtmlViewRendererTest : public ::testing::Test {
protected:
    HtmlViewRendererTest()
    {
        viewer.resize(640, 400);
        viewer.show();
        QObject::connect(&viewer, &THTMLViewer::PageLoaded, [this](bool ok) { loaded.append(ok); });
        QObject::connect(&viewer, &THTMLViewer::RendererFailed, [this] { ++failures; });
    }

    bool load(const QString& title)
    {
        loaded.clear();
        viewer.LoadFromString(Ansi(QStringLiteral("<html><head><title>%1</title></head><body><p>%1</p></body></html>")
                                       .arg(title)));
        return WaitFor([this] { return !loaded.isEmpty(); }) && loaded.first()
               && viewer.View()->title() == title;
    }

    qint64 renderer() const { return viewer.View()->page()->renderProcessPid(); }

    TempDir lab;
    CurrentDir current{lab.path()};
    THTMLViewer viewer;
    QList<bool> loaded;
    int failures = 0;
};

class FailedRendererTest : public HtmlViewRendererTest, public ::testing::WithParamInterface<Failure> {};

}  // namespace

TEST_P(FailedRendererTest, IsReportedAndTheNextPageShowsInAFreshOne)
{
    ASSERT_TRUE(load(QStringLiteral("Первая")));
    const qint64 failed = renderer();
    ASSERT_GT(failed, 0);
    loaded.clear();
    Fail(viewer.View()->page(), GetParam());
    ASSERT_TRUE(WaitFor([this] { return failures > 0; }, NoticeLimitMs));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(loaded.isEmpty()) << "the failed page is not reported as loaded";

    ASSERT_TRUE(load(QStringLiteral("Вторая")));
    EXPECT_NE(renderer(), failed);
    EXPECT_EQ(testing_support::RunInView(viewer.View(), "document.body.textContent").toString(),
              QStringLiteral("Вторая"));
    EXPECT_EQ(failures, 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedRendererTest, ::testing::Values(Failure::Killed, Failure::Hung),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return info.param == Failure::Killed ? "Killed" : "Hung";
                         });

TEST_F(HtmlViewRendererTest, OneThatEndsWhileTheViewIsHiddenIsNotReported)
{
    ASSERT_TRUE(load(QStringLiteral("Первая")));
    viewer.hide();
    bool ended = false;
    QObject::connect(viewer.View()->page(), &QWebEnginePage::renderProcessTerminated, [&] { ended = true; });
    Fail(viewer.View()->page(), Failure::Killed);
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    viewer.show();
    ASSERT_TRUE(load(QStringLiteral("Вторая")));
    EXPECT_EQ(failures, 0);
}

// A page whose layout keeps the renderer busy for seconds, within the limit,
// is shown and stays.
TEST_F(HtmlViewRendererTest, OneKeptBusyForSecondsIsNotReported)
{
    ASSERT_TRUE(load(QStringLiteral("Первая")));
    viewer.View()->page()->runJavaScript(
        QStringLiteral("var end = Date.now() + 5000; while (Date.now() < end) {} document.title = 'worked';"),
        QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(WaitFor([this] { return viewer.View()->title() == QStringLiteral("worked"); }, NoticeLimitMs));
    // Asked again once the work was done, the renderer answers at once.
    EXPECT_EQ(testing_support::RunInView(viewer.View(), "document.body.textContent").toString(),
              QStringLiteral("Первая"));
    EXPECT_EQ(failures, 0);
}
