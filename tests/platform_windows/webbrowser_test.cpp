#include "webbrowser.h"

#include "errors.h"
#include "testfiles.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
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
    browser.SetPageFolder(dir.file(QStringLiteral("web")));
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
    browser.SetPageFolder(dir.path());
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
    dir.writeBytes(QStringLiteral("web/b.htm"), Page(QStringLiteral("B")));
    TWebBrowser browser;
    EXPECT_THROW(browser.Navigate(dir.file(QStringLiteral("web/b.htm"))), platform::Exception) << "no page folder yet";
    browser.SetPageFolder(dir.file(QStringLiteral("web")));
    browser.Navigate(dir.file(QStringLiteral("web/b.htm")));

    for (const QString& refused :
         {QString(), QStringLiteral("http://example.com/a.htm"), QStringLiteral("file:///etc/hostname"),
          QStringLiteral("web/a.htm"), dir.file(QStringLiteral("a.htm")), dir.file(QStringLiteral("web/../a.htm")),
          dir.file(QStringLiteral("web")), QStringLiteral("/web/b.htm")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_THROW(browser.Navigate(refused), platform::Exception);
        EXPECT_EQ(browser.Url().toLocalFile(), dir.file(QStringLiteral("web/b.htm")));
    }
}

TEST(WebBrowser, MissingFileIsNoErrorOfTheCaller)
{
    TempDir dir;
    TWebBrowser browser;
    browser.SetPageFolder(dir.path());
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
    browser.SetPageFolder(dir.path());
    browser.show();
    browser.Navigate(dir.file(QStringLiteral("leak.htm")));
    WaitForLoad(browser);
    // A page can still be sent elsewhere from inside the engine (a link, a
    // script); the profile refuses that too.
    browser.View()->load(QUrl(remote));
    Wait(1500);

    EXPECT_EQ(connections, 0);
}

namespace {

// A lab folder whose "web" holds the pages and a file of their own; beside
// "web" lies a file of the user's that no page may read.
class PageFolderTest : public ::testing::Test {
protected:
    PageFolderTest()
    {
        dir.writeBytes(QStringLiteral("web/own.htm"), Page(QStringLiteral("OWN"), QStringLiteral("own text")));
        dir.writeBytes(QStringLiteral("web/pages/deep.htm"), Page(QStringLiteral("DEEP")));
        dir.writeBytes(QStringLiteral("secret.htm"), Page(QStringLiteral("SECRET"), QStringLiteral("secret text")));
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(dir.file(QStringLiteral("web/own.png")));
        picture.save(dir.file(QStringLiteral("secret.png")));
        QFile::link(dir.file(QStringLiteral("secret.htm")), dir.file(QStringLiteral("web/link.htm")));
        browser.SetPageFolder(dir.file(QStringLiteral("web")));
        browser.resize(400, 300);
        browser.show();
    }

    // Shows a page of the folder and waits for it.
    void show(const QString& body)
    {
        dir.writeBytes(QStringLiteral("web/page.htm"), Page(QStringLiteral("page"), body));
        browser.Navigate(dir.file(QStringLiteral("web/page.htm")));
        ASSERT_TRUE(WaitForLoad(browser));
    }

    QVariant evaluate(const QString& script)
    {
        QVariant result;
        bool done = false;
        browser.View()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        testing_support::WaitFor([&] { return done; });
        return result;
    }

    // What the page's script wrote into the element "out" once it had done.
    QString output()
    {
        testing_support::WaitFor([this] { return !evaluate("document.getElementById('out').textContent").toString().isEmpty(); }, 5000);
        return evaluate("document.getElementById('out').textContent").toString();
    }

    QString url(const QString& name) const { return QUrl::fromLocalFile(dir.file(name)).toString(); }

    TempDir dir;
    TWebBrowser browser;
};

}  // namespace

TEST_F(PageFolderTest, ScriptsReadTheFilesOfTheFolderOnly)
{
    const char* const readers[] = {
        "fetch('%1').then(function (r) { return r.text(); }).then(function (t) { out.textContent = t; },"
        " function () { out.textContent = 'blocked'; });",
        "var x = new XMLHttpRequest(); x.onload = function () { out.textContent = x.responseText; };"
        " x.onerror = function () { out.textContent = 'blocked'; }; x.open('GET', '%1'); x.send();",
        "try { var x = new XMLHttpRequest(); x.open('GET', '%1', false); x.send(); out.textContent = x.responseText; }"
        " catch (e) { out.textContent = 'blocked'; }",
    };
    const struct {
        const char* file;
        bool readable;
    } files[] = {{"web/own.htm", true}, {"secret.htm", false}, {"web/../secret.htm", false}, {"web/link.htm", false}};
    for (const char* reader : readers) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(reader).substr(0, 20) + " " + file.file);
            const QString target = QStringLiteral("file://") + dir.file(QString::fromUtf8(file.file));
            show(QStringLiteral("<p id=out></p><script>var out = document.getElementById('out');")
                 + QString::fromUtf8(reader).arg(target) + QStringLiteral("</script>"));
            const QString read = output();
            EXPECT_EQ(read.contains(QStringLiteral("own text")) || read.contains(QStringLiteral("secret text")),
                      file.readable)
                << read.left(80).toStdString();
        }
    }
}

TEST_F(PageFolderTest, FramesAndPicturesShowTheFilesOfTheFolderOnly)
{
    show(QStringLiteral("<iframe id=own src=\"own.htm\"></iframe><iframe id=deep src=\"pages/deep.htm\"></iframe>"
                        "<iframe id=up src=\"../secret.htm\"></iframe><iframe id=abs src=\"%1\"></iframe>"
                        "<iframe id=link src=\"link.htm\"></iframe>"
                        "<img id=ownpic src=\"own.png\"><img id=secretpic src=\"../secret.png\">")
             .arg(url(QStringLiteral("secret.htm"))));
    testing_support::WaitFor([] { return false; }, 1000);
    const auto frameTitle = [this](const char* id) {
        return evaluate(QStringLiteral("(function () { try { return document.getElementById('%1')"
                                       ".contentDocument.title; } catch (e) { return 'unreadable'; } })()")
                            .arg(QString::fromLatin1(id)))
            .toString();
    };
    EXPECT_EQ(frameTitle("own"), QStringLiteral("OWN"));
    EXPECT_EQ(frameTitle("deep"), QStringLiteral("DEEP"));
    for (const char* outside : {"up", "abs", "link"}) EXPECT_NE(frameTitle(outside), QStringLiteral("SECRET")) << outside;
    EXPECT_EQ(evaluate("document.getElementById('ownpic').naturalWidth").toInt(), 4);
    EXPECT_EQ(evaluate("document.getElementById('secretpic').naturalWidth").toInt(), 0);
}

TEST_F(PageFolderTest, LinksLeadToTheFilesOfTheFolderOnly)
{
    const struct {
        QString href;
        QString shown;  // the title after the click
    } links[] = {
        {QStringLiteral("own.htm"), QStringLiteral("OWN")},
        {QStringLiteral("../secret.htm"), QStringLiteral("page")},
        {url(QStringLiteral("secret.htm")), QStringLiteral("page")},
        {QStringLiteral("link.htm"), QStringLiteral("page")},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("page")},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.href.toStdString());
        show(QStringLiteral("<a id=go href=\"%1\">go</a>").arg(link.href));
        evaluate("document.getElementById('go').click()");
        testing_support::WaitFor([&] { return browser.View()->title() == link.shown; }, 3000);
        testing_support::WaitFor([] { return false; }, 300);
        EXPECT_EQ(browser.View()->title(), link.shown);
    }
}

TEST(InsideFolder, ByNameAndByWhereLinksLead)
{
    TempDir dir;
    dir.writeBytes(QStringLiteral("web/a.htm"), "a");
    dir.writeBytes(QStringLiteral("secret.txt"), "s");
    QFile::link(dir.file(QStringLiteral("secret.txt")), dir.file(QStringLiteral("web/out.txt")));
    QFile::link(dir.file(QStringLiteral("web/a.htm")), dir.file(QStringLiteral("web/in.htm")));
    const QString web = dir.file(QStringLiteral("web"));
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {web + "/a.htm", true},           {web + "/missing.htm", true},    {web + "/sub/../a.htm", true},
        {web + "/in.htm", true},          {web + "/out.txt", false},       {web + "/../secret.txt", false},
        {web, false},                     {web + "/", false},              {dir.file("secret.txt"), false},
        {web + "x/a.htm", false},         {QStringLiteral("/web/a.htm"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::InsideFolder(web, c.path), c.inside) << c.path.toStdString();
    EXPECT_FALSE(platform::InsideFolder(QStringLiteral("web"), QStringLiteral("web/a.htm"))) << "relative folder";
}
