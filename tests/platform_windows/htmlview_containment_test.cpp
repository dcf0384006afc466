// The engine under the HTML view keeps every request on the machine, also
// for scripts: lab pages run none of their own, but the switch lies in the
// engine, and the view's own world still has every interface a page has.

#include "htmlview.h"
#include "loopback_probes.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QImage>
#include <QWebEngineView>
#include <gtest/gtest.h>

using platform::THTMLViewer;
using testing_support::WaitFor;

namespace {

class HtmlContainmentTest : public ::testing::Test {
protected:
    HtmlContainmentTest() : current(lab.path())
    {
        viewer.resize(640, 400);
        viewer.show();
        QObject::connect(&viewer, &THTMLViewer::PageLoaded, [this](bool ok) { loaded.append(ok); });
    }

    bool load(const QByteArray& html)
    {
        loaded.clear();
        viewer.LoadFromString(html);
        return WaitFor([this] { return !loaded.isEmpty(); }) && loaded.first();
    }

    // Runs the probe in the view's own world and waits for what it reports.
    QString probe(const QString& script)
    {
        testing_support::RunInView(viewer.View(), QStringLiteral("window.outcome = '';"
                                                                 "function report(s) { window.outcome = s; }"
                                                                 "try { %1 } catch (e) { report('failed: ' + e); }")
                                                      .arg(script));
        const auto outcome = [this] { return testing_support::RunInView(viewer.View(), "window.outcome").toString(); };
        WaitFor([&] { return !outcome().isEmpty(); });
        return outcome();
    }

    testing_support::TempDir lab;
    testing_support::CurrentDir current;
    THTMLViewer viewer;
    QList<bool> loaded;
};

}  // namespace

TEST_F(HtmlContainmentTest, NoScriptReachesAListenerOnTheMachine)
{
    ASSERT_TRUE(load("<html><body><p>Лаба</p></body></html>"));
    for (const loopback_testing::Probe& p : loopback_testing::NetworkProbes()) {
        SCOPED_TRACE(p.what);
        loopback_testing::LoopbackListener listener;
        ASSERT_TRUE(listener.listening());
        const QString outcome = probe(listener.aimed(QString::fromUtf8(p.script)));
        EXPECT_TRUE(outcome == QStringLiteral("ended") || outcome == QStringLiteral("absent")) << outcome.toStdString();
        EXPECT_EQ(listener.connections(), 0);
        EXPECT_EQ(listener.datagrams(), 0);
    }
}

TEST_F(HtmlContainmentTest, PagesMakeNoConnectionsAhead)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(lab.file(QStringLiteral("pic.png"))));
    loopback_testing::LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    ASSERT_TRUE(load(listener
                         .aimed(QStringLiteral("<html><head><link rel=preconnect href=\"http://127.0.0.1:TCP_PORT\">"
                                               "<link rel=preconnect href=\"http://localhost:TCP_PORT\">"
                                               "<link rel=dns-prefetch href=\"//probe.localhost:TCP_PORT\"></head>"
                                               "<body><a href=\"http://localhost:TCP_PORT/\">link</a></body></html>"))
                         .toLatin1()));
    // The engine has the page's hints from its parser, before the page's
    // load: a picture asked for after the load reaches the engine behind them.
    ASSERT_TRUE(testing_support::AddPicture(viewer.View(), QStringLiteral("pic.png")));
    EXPECT_EQ(listener.connections(), 0);
}
