#include "webbrowser.h"

#include "errors.h"
#include "testfiles.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

using platform::TWebBrowser;
using testing_support::TempDir;

namespace {

QByteArray Page(const QString& title, const QString& body = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// Runs the event loop until the browser's page has loaded, or for at most
// the given time; returns whether the load succeeded.
bool WaitForLoad(TWebBrowser& browser, int milliseconds = 20000)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(WebBrowser, ShowsALocalFileWhoseNameHasCyrillicLettersAndABlank)
{
    TempDir dir;
    dir.writeBytes(QStringLiteral("web/для лабы.htm"), Page(QStringLiteral("Теория")));
    const QString path = dir.file(QStringLiteral("web/для лабы.htm"));
    TWebBrowser browser;
    browser.resize(400, 300);
    browser.show();

    browser.Navigate(path);

    EXPECT_EQ(browser.Url().toLocalFile(), path);
    ASSERT_TRUE(WaitForLoad(browser));
    EXPECT_EQ(browser.View()->url().toLocalFile(), path);
    EXPECT_EQ(browser.View()->title(), QStringLiteral("Теория"));
}

TEST(WebBrowser, OwnVisibilityHidesThePageButKeepsTheControlInPlace)
{
    TempDir dir;
    dir.writeBytes(QStringLiteral("a.htm"), Page(QStringLiteral("A")));
    TWebBrowser browser;
    browser.setGeometry(10, 20, 300, 200);
    browser.show();
    browser.SetVisible(false);
    browser.Navigate(dir.file(QStringLiteral("a.htm")));

    EXPECT_FALSE(browser.Visible());
    EXPECT_TRUE(browser.View()->isHidden());

    browser.SetVisible(true);
    browser.resize(640, 200);
    EXPECT_TRUE(browser.Visible());
    EXPECT_TRUE(browser.isVisible());
    EXPECT_TRUE(browser.View()->isVisible());
    EXPECT_EQ(browser.View()->geometry(), QRect(0, 0, 640, 200));
}

TEST(WebBrowser, RefusesWhatIsNotALocalFilePathAndKeepsItsPage)
{
    TempDir dir;
    dir.writeBytes(QStringLiteral("a.htm"), Page(QStringLiteral("A")));
    TWebBrowser browser;
    browser.Navigate(dir.file(QStringLiteral("a.htm")));

    for (const QString& refused : {QString(), QStringLiteral("http://example.com/a.htm"),
                                   QStringLiteral("file:///etc/hostname"), QStringLiteral("web/a.htm")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_THROW(browser.Navigate(refused), platform::Exception);
        EXPECT_EQ(browser.Url().toLocalFile(), dir.file(QStringLiteral("a.htm")));
    }
}

TEST(WebBrowser, MissingFileIsNoErrorOfTheCaller)
{
    TempDir dir;
    TWebBrowser browser;
    EXPECT_NO_THROW(browser.Navigate(dir.file(QStringLiteral("missing.htm"))));
    EXPECT_FALSE(WaitForLoad(browser));
}

TEST(WebBrowser, NoRequestLeavesTheMachine)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
    const QString remote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());

    TempDir dir;
    dir.writeBytes(QStringLiteral("leak.htm"),
                   Page(QStringLiteral("leak"), QStringLiteral("<img src=\"%1pic.png\">"
                                                               "<script>location.href = \"%1page\";</script>")
                                                    .arg(remote)));
    TWebBrowser browser;
    browser.show();
    browser.Navigate(dir.file(QStringLiteral("leak.htm")));
    WaitForLoad(browser);
    // A page can still be sent elsewhere from inside the engine (a link, a
    // script); the profile refuses that too.
    browser.View()->load(QUrl(remote));
    Wait(1500);

    EXPECT_EQ(connections, 0);
}
