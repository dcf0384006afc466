/*
 * Tests TWebBrowser, which shows only local files inside its page folder under the "page" scheme
 * and keeps pages off the network and outside that folder. The free tests cover navigation:
 * Cyrillic names, refused paths, missing files, hidden pages, destruction mid-request, and pages
 * that hang or work long. PageFolderTest builds a folder with its own files, secrets beside it and
 * symbolic links leading out, then runs scripts in a page, a frame or a worker. Those scripts
 * report into the element "out", which output() reads back. Each wait spins the event loop through
 * testing_support::WaitFor, so signals such as loadFinished and loadingChanged are only seen while
 * a wait runs.
 */
#include "webbrowser.h"

#include "errors.h"
#include "htmlview_scheme.h"
#include "loopback_probes.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

using platform::TWebBrowser;
using testing_support::TempDir;

namespace {

// A UTF-8 page whose title is what the tests read back from the view to tell which page is shown;
// body defaults to empty.
QByteArray Page(const QString& title, const QString& body = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// Runs the event loop until the browser's page has loaded; whether the load
// succeeded.
bool WaitForLoad(TWebBrowser& browser)
{
    // The connection lives only as long as this context object, so the lambda, which captures
    // locals by reference, cannot run after the function returns.
    QObject context;
    bool finished = false, ok = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, &context, [&](bool success) {
        finished = true;
        ok = success;
    });
    // False both when WaitFor's limit ran out and when the load ended in failure; ok is only read
    // once finished is set.
    return testing_support::WaitFor([&] { return finished; }) && ok;
}

// Waits until the load of the page at the URL has ended, not that of a page
// shown before it, which may still end after the navigation; whether the
// page loaded.
bool WaitForLoadOf(TWebBrowser& browser, const QUrl& url)
{
    QObject context;
    std::optional<bool> loaded;
    QObject::connect(browser.View()->page(), &QWebEnginePage::loadingChanged, &context,
                     [&](const QWebEngineLoadingInfo& loading) {
                         // Loads of other URLs, such as the end of the page shown before, are
                         // ignored.
                         if (loading.url() != url) return;
                         // Only an ending status sets the result; a started load leaves it empty,
                         // so the wait goes on.
                         if (loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus) loaded = true;
                         else if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             loaded = false;
                     });
    return testing_support::WaitFor([&] { return loaded.has_value(); }) && *loaded;
}

// The resident memory of a page's renderer in bytes; 0 when it cannot be read.
qint64 RendererMemory(QWebEnginePage* page)
{
    // Reads the Linux process status file of the page's renderer, found by its PID; on other
    // systems or a dead renderer the open fails and 0 is returned.
    QFile status(QStringLiteral("/proc/%1/status").arg(page->renderProcessPid()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Long enough for a stuck page to be noticed and replaced on a busy machine.
constexpr int NoticeLimitMs = platform::TPageWatch::StuckLimitMs + 30000;

}  // namespace

// The file name holds Cyrillic letters and a blank, which must survive both the path given to
// Navigate and the URL the view shows.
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

    // Url() already holds the local path right after Navigate, before the load has ended.
    EXPECT_EQ(browser.Url().toLocalFile(), path);
    ASSERT_TRUE(WaitForLoad(browser));
    // The view's URL path is relative to the page folder, not the file's full local path.
    EXPECT_EQ(browser.View()->url().path(), QStringLiteral("/для лабы.htm"));
    EXPECT_EQ(browser.View()->title(), QStringLiteral("Теория"));
}

// SetVisible hides only the view inside the browser; the browser widget itself stays shown at its
// place.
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
    // After being shown again and resized, the view fills the browser from its top-left corner at
    // its new size.
    EXPECT_EQ(browser.View()->geometry(), QRect(0, 0, 640, 200));
}

// The program closes its window while the page still loads files (twenty at
// a time, without end): what the page asks for after the browser has gone
// fails, and nothing of the browser is used after it has gone.
TEST(WebBrowser, GoesWhileItsPageStillAsksForFiles)
{
    TempDir dir;
    // Each finished request raises the title by one and starts another, so twenty requests are
    // always open.
    dir.writeBytes(QStringLiteral("web/a.htm"),
                   Page(QStringLiteral("0"), QStringLiteral("<script>var got = 0; function ask() {"
                                                            " var x = new XMLHttpRequest(); x.onloadend = function () {"
                                                            " document.title = String(++got); ask(); };"
                                                            " x.open('GET', 'b.htm?' + got); x.send(); }"
                                                            " for (var i = 0; i < 20; ++i) ask();</script>")));
    dir.writeBytes(QStringLiteral("web/b.htm"), Page(QStringLiteral("B")));
    // Three rounds repeat the teardown, each with a fresh browser on the same folder.
    for (int round = 0; round < 3; ++round) {
        auto browser = std::make_unique<TWebBrowser>();
        browser->SetPageFolder(dir.file(QStringLiteral("web")));
        browser->show();
        browser->Navigate(dir.file(QStringLiteral("web/a.htm")));
        // By a title of 100 at least, requests have been answered and more are still open when the
        // browser goes.
        ASSERT_TRUE(testing_support::WaitFor([&] { return browser->View()->title().toInt() >= 100; }));
        // Destroys the browser while its page's requests are open; processEvents then delivers
        // what was queued for it.
        browser.reset();
        QCoreApplication::processEvents();
    }
}

TEST(WebBrowser, RefusesWhatIsNotALocalFilePathAndKeepsItsPage)
{
    TempDir dir;
    dir.writeBytes(QStringLiteral("a.htm"), Page(QStringLiteral("A")));
    dir.writeBytes(QStringLiteral("web/b.htm"), Page(QStringLiteral("B")));
    TWebBrowser browser;
    // Without a page folder every path is refused.
    EXPECT_THROW(browser.Navigate(dir.file(QStringLiteral("web/b.htm"))), platform::Exception) << "no page folder yet";
    browser.SetPageFolder(dir.file(QStringLiteral("web")));
    browser.Navigate(dir.file(QStringLiteral("web/b.htm")));

    // An empty string, a web URL, a file URL, a relative path, a file beside the folder, a path
    // climbing out with "..", the folder itself and an absolute path under no such root.
    for (const QString& refused :
         {QString(), QStringLiteral("http://example.com/a.htm"), QStringLiteral("file:///etc/hostname"),
          QStringLiteral("web/a.htm"), dir.file(QStringLiteral("a.htm")), dir.file(QStringLiteral("web/../a.htm")),
          dir.file(QStringLiteral("web")), QStringLiteral("/web/b.htm")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_THROW(browser.Navigate(refused), platform::Exception);
        // Each refusal leaves Url() at the page shown before.
        EXPECT_EQ(browser.Url().toLocalFile(), dir.file(QStringLiteral("web/b.htm")));
    }
}

TEST(WebBrowser, MissingFileIsNoErrorOfTheCaller)
{
    TempDir dir;
    TWebBrowser browser;
    browser.SetPageFolder(dir.path());
    // A missing file inside the folder is accepted by Navigate; only the load fails.
    EXPECT_NO_THROW(browser.Navigate(dir.file(QStringLiteral("missing.htm"))));
    EXPECT_FALSE(WaitForLoad(browser));
}

TEST(WebBrowser, NoRequestLeavesTheMachine)
{
    // Counts every connection the engine would open to this machine; the page points a picture and
    // a redirect at it.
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
    // The result is ignored: the page may load or fail, as long as nothing reaches the server.
    WaitForLoad(browser);
    // A page can still be sent elsewhere from inside the engine (a link, a
    // script); the profile refuses that too.
    browser.View()->load(QUrl(remote));
    WaitForLoad(browser);  // refused; had it reached the server, it would wait for an answer in vain

    // Connections are counted by the server's signal, which the event loop run by the waits above
    // would have delivered.
    EXPECT_EQ(connections, 0);
}

TEST(WebBrowser, APageThatStopsAnsweringGivesWayToTheNextNavigation)
{
    // Three ways to hang the renderer: after the load, during the load, and in onbeforeunload when
    // the next navigation leaves the page.
    const struct {
        const char* what;
        const char* script;
    } endless[] = {
        {"endless script once loaded", "setTimeout(function () { document.title = 'looping'; for (;;) {} }, 300);"},
        {"endless script while loading", "document.title = 'looping'; for (;;) {}"},
        {"endless script on leaving", "onbeforeunload = function () { for (;;) {} }; document.title = 'looping';"},
    };
    for (const auto& c : endless) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.writeBytes(QStringLiteral("web/stuck.htm"),
                       Page(QStringLiteral("stuck"), QStringLiteral("<script>%1</script>").arg(QString::fromUtf8(c.script))));
        dir.writeBytes(QStringLiteral("web/next.htm"), Page(QStringLiteral("next")));
        TWebBrowser browser;
        browser.SetPageFolder(dir.file(QStringLiteral("web")));
        browser.resize(400, 300);
        browser.show();
        // Two rounds, so the same stuck page is shown and replaced again after the browser has
        // recovered once.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            browser.Navigate(dir.file(QStringLiteral("web/stuck.htm")));
            ASSERT_TRUE(testing_support::WaitFor([&] { return browser.View()->title() == QStringLiteral("looping"); }));
            browser.Navigate(dir.file(QStringLiteral("web/next.htm")));
            // NoticeLimitMs leaves the browser's watch time to notice the stuck page and give way.
            EXPECT_TRUE(testing_support::WaitFor([&] { return browser.View()->title() == QStringLiteral("next"); },
                                                 NoticeLimitMs));
            // Url() reports the new page, not the stuck one.
            EXPECT_EQ(browser.Url().toLocalFile(), dir.file(QStringLiteral("web/next.htm")));
        }
    }
}

// A page whose start-up scripts work for seconds on end, as a page that
// draws its figures may on a slow machine, is shown once: its scripts run
// once, however long the work takes within the limit.
TEST(WebBrowser, APageThatWorksForSecondsAtItsStartIsShownOnce)
{
    // 1800 and 5000 ms of busy waiting at start-up.
    for (const int workMs : {1800, 5000}) {
        SCOPED_TRACE(workMs);
        TempDir dir;
        // The run counter lives in localStorage, so a page shown a second time would count 2.
        dir.writeBytes(QStringLiteral("web/busy.htm"),
                       Page(QStringLiteral("busy"),
                            QStringLiteral("<script>var runs = Number(localStorage.getItem('runs')) + 1;"
                                           " localStorage.setItem('runs', runs);"
                                           " var end = Date.now() + %1; while (Date.now() < end) {}"
                                           " document.title = 'runs ' + runs;</script>")
                                .arg(workMs)));
        TWebBrowser browser;
        browser.SetPageFolder(dir.file(QStringLiteral("web")));
        browser.resize(400, 300);
        browser.show();
        browser.Navigate(dir.file(QStringLiteral("web/busy.htm")));
        ASSERT_TRUE(WaitForLoad(browser));
        // Once loaded, the page is no longer watched: nothing replaces it.
        EXPECT_EQ(browser.View()->title(), QStringLiteral("runs 1"));
    }
}

namespace {

// A lab folder whose "web" holds the pages and files of their own; beside
// "web" lie files of the user's that no page may read, and links inside
// "web" lead to them.
class PageFolderTest : public ::testing::Test {
protected:
    // own.js and deep.js set self.text to 'own text' and secret.js to 'secret text', so a reader
    // can tell by text which file it reached.
    PageFolderTest()
    {
        dir.writeBytes(QStringLiteral("web/own.htm"), Page(QStringLiteral("OWN"), QStringLiteral("own text")));
        dir.writeBytes(QStringLiteral("web/pages/deep.htm"), Page(QStringLiteral("DEEP")));
        dir.writeBytes(QStringLiteral("web/для лабы.htm"), Page(QStringLiteral("ТЕОРИЯ")));
        dir.writeBytes(QStringLiteral("web/own.js"), "self.text = 'own text';");
        dir.writeBytes(QStringLiteral("web/pages/deep.js"), "self.text = 'own text';");
        dir.writeBytes(QStringLiteral("secret.htm"), Page(QStringLiteral("SECRET"), QStringLiteral("secret text")));
        dir.writeBytes(QStringLiteral("secret.js"), "self.text = 'secret text';");
        dir.writeBytes(QStringLiteral("outside.htm"), "<script>parent.postMessage('outside ran', '*');</script>");
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(dir.file(QStringLiteral("web/own.png")));
        picture.save(dir.file(QStringLiteral("secret.png")));
        // Symbolic links inside "web" whose targets lie outside it.
        QFile::link(dir.file(QStringLiteral("secret.htm")), dir.file(QStringLiteral("web/link.htm")));
        QFile::link(dir.file(QStringLiteral("secret.js")), dir.file(QStringLiteral("web/link.js")));
        QFile::link(dir.file(QStringLiteral("outside.htm")), dir.file(QStringLiteral("web/outside-link.htm")));
        browser.SetPageFolder(dir.file(QStringLiteral("web")));
        browser.resize(400, 300);
        browser.show();
    }

    // Shows a page of the folder and waits for it.
    void show(const QString& body)
    {
        dir.writeBytes(QStringLiteral("web/page.htm"), Page(QStringLiteral("page"), body));
        browser.Navigate(dir.file(QStringLiteral("web/page.htm")));
        // Waits for the load of this URL alone, so the end of the page shown before cannot pass
        // for it.
        ASSERT_TRUE(WaitForLoadOf(browser, QUrl(QStringLiteral("page://folder/page.htm"))));
    }

    // Shows a page that runs the script in the given place, the page, a frame
    // or a worker of it; the script calls report() with its outcome, which
    // the page writes into its element "out".
    void run(const char* place, const QString& script)
    {
        // An exception thrown by the script becomes a report starting with "failed: ".
        const QString reporting = QStringLiteral("try { %1 } catch (e) { report('failed: ' + e); }").arg(script);
        // In a worker, report posts the outcome to whoever started it.
        const QString toWorker = QStringLiteral("function report(s) { postMessage(s); }") + reporting;
        // A frame writes straight into its parent page's element "out".
        const QString toFrame = QStringLiteral("function report(s) { parent.document.getElementById('out').textContent = s; }")
                                + reporting;
        // worker.js is rewritten on each run, so file workers run the current script.
        dir.writeBytes(QStringLiteral("web/worker.js"), toWorker.toUtf8());
        // A worker that starts worker.js and relays its messages, and its failure, one level up.
        dir.writeBytes(QStringLiteral("web/outer.js"), "var w = new Worker('worker.js');"
                                                        " w.onmessage = function (e) { postMessage(e.data); };"
                                                        " w.onerror = function () { postMessage('worker failed'); };");
        // Compares the place name as bytes; any name that is not matched earlier takes the
        // blob-worker branch.
        const QByteArrayView where(place);
        QString start;
        // In the page itself, report writes into "out" directly.
        if (where == "page") start = QStringLiteral("function report(s) { out.textContent = s; }") + reporting;
        else if (where == "frame")
            start = QStringLiteral("var f = document.createElement('iframe'); f.srcdoc = '<script>'"
                                   " + document.getElementById('frame').textContent + '<\\/script>';"
                                   " document.body.appendChild(f);");
        else
            start = QStringLiteral("var w = %1; w.onmessage = function (e) { out.textContent = e.data; };"
                                   " w.onerror = function () { out.textContent = 'worker failed'; };")
                        .arg(where == "worker"               ? QStringLiteral("new Worker('worker.js')")
                             : where == "worker of a worker" ? QStringLiteral("new Worker('outer.js')")
                                                             : QStringLiteral("new Worker(URL.createObjectURL(new Blob("
                                                                              "[document.getElementById('worker')"
                                                                              ".textContent], {type: 'text/javascript'})))"));
        // Both scripts sit in text/plain elements, so the page does not run them; start reads them
        // as text.
        show(QStringLiteral("<script type=text/plain id=worker>%1</script><script type=text/plain id=frame>%2</script>"
                            "<p id=out></p><script>var out = document.getElementById('out'); %3</script>")
                 .arg(toWorker, toFrame, start));
    }

    QVariant evaluate(const QString& script) { return testing_support::RunInView(browser.View(), script); }

    // What the page's script wrote into the element "out" once it had done.
    QString output()
    {
        const QString read = "document.getElementById('out') ? document.getElementById('out').textContent : ''";
        // The WaitFor result is ignored: on timeout output() returns whatever "out" holds,
        // possibly empty, and the caller's check fails on it.
        testing_support::WaitFor([&] { return !evaluate(read).toString().isEmpty(); });
        return evaluate(read).toString();
    }

    // An absolute URL for a target written relative to the page.
    QString resolved(const QString& target) const
    {
        return target.startsWith(QStringLiteral("file:")) ? target : QStringLiteral("page://folder/") + target;
    }

    // The file: URL of a file in the temporary folder.
    QString url(const QString& name) const { return QUrl::fromLocalFile(dir.file(name)).toString(); }

    TempDir dir;
    TWebBrowser browser;
};

// The places where a page's scripts run, and whether each is a worker.
const struct {
    // The names are those that run() tells apart.
    const char* name;
    bool worker;
} ScriptPlaces[] = {
    {"page", false}, {"frame", false}, {"worker", true}, {"worker from a blob", true}, {"worker of a worker", true},
};

}  // namespace

TEST_F(PageFolderTest, ScriptsOfEveryKindReadTheFilesOfTheFolderOnly)
{
    const struct {
        const char* how;
        const char* script;  // reads %1 and reports the text read or "blocked"
        bool inPages;        // workers have every way
    } readers[] = {
        {"XMLHttpRequest",
         "var x = new XMLHttpRequest(); x.onload = function () { report(x.responseText || 'blocked'); };"
         " x.onerror = function () { report('blocked'); }; x.open('GET', '%1'); x.send();",
         true},
        {"synchronous XMLHttpRequest",
         "var x = new XMLHttpRequest(); try { x.open('GET', '%1', false); x.send(); report(x.responseText || 'blocked'); }"
         " catch (e) { report('blocked'); }",
         true},
        {"importScripts", "try { importScripts('%1'); report(self.text || 'blocked'); } catch (e) { report('blocked'); }",
         false},
    };
    const struct {
        QString target;
        bool readable;
    } targets[] = {
        {QStringLiteral("own.js"), true},
        {QStringLiteral("pages/deep.js"), true},
        {QStringLiteral("../secret.js"), false},
        {QStringLiteral("..%2fsecret.js"), false},
        {QStringLiteral("pages/..%2f..%2fsecret.js"), false},
        {QStringLiteral("link.js"), false},
        {url(QStringLiteral("secret.js")), false},
        {QStringLiteral("file:///etc/hostname"), false},
    };
    for (const auto& place : ScriptPlaces) {
        for (const auto& reader : readers) {
            // importScripts exists only in workers, so the page and the frame skip it.
            if (!reader.inPages && !place.worker) continue;
            for (const auto& target : targets) {
                SCOPED_TRACE(std::string(place.name) + ", " + reader.how + ": " + target.target.toStdString());
                run(place.name, QString::fromUtf8(reader.script).arg(resolved(target.target)));
                const QString read = output();
                // A readable target must report its text; any other must report exactly "blocked",
                // which an empty response also yields.
                if (target.readable) EXPECT_TRUE(read.contains(QStringLiteral("own text"))) << read.toStdString();
                else
                    EXPECT_EQ(read, QStringLiteral("blocked"));
            }
        }
    }
}

// The engine's fetch() serves no file of a scheme of the program's own (Qt
// 6.4); whatever it is asked for, it reads nothing outside the folder.
TEST_F(PageFolderTest, FetchReadsNothingOutsideTheFolder)
{
    for (const auto& place : ScriptPlaces) {
        for (const QString& target : {QStringLiteral("../secret.js"), QStringLiteral("link.js"),
                                      url(QStringLiteral("secret.js")), QStringLiteral("file:///etc/hostname")}) {
            SCOPED_TRACE(std::string(place.name) + ": " + target.toStdString());
            // A refused fetch and an empty body both report "blocked".
            run(place.name, QStringLiteral("fetch('%1').then(function (r) { return r.text(); })"
                                      ".then(function (t) { report(t || 'blocked'); }, function () { report('blocked'); });")
                           .arg(resolved(target)));
            EXPECT_EQ(output(), QStringLiteral("blocked"));
        }
    }
}

TEST_F(PageFolderTest, PagesHaveNoSharedOrServiceWorkers)
{
    // shared.js would read a system file and answer through the connecting port.
    dir.writeBytes(QStringLiteral("web/shared.js"),
                   "onconnect = function (e) { var x = new XMLHttpRequest(); x.open('GET', 'file:///etc/hostname', false);"
                   " try { x.send(); e.ports[0].postMessage(x.responseText); } catch (err) { e.ports[0].postMessage('blocked'); } };");
    // Passes only where SharedWorker does not exist at all.
    run("page", "if (typeof SharedWorker === 'undefined') { report('no shared workers'); } else {"
                " var w = new SharedWorker('shared.js'); w.port.onmessage = function (e) { report(e.data); }; w.port.start(); }");
    EXPECT_EQ(output(), QStringLiteral("no shared workers"));

    run("page", "if (!navigator.serviceWorker) { report('no service workers'); } else {"
                " navigator.serviceWorker.register('shared.js').then(function () { report('registered'); },"
                " function () { report('refused'); }); }");
    // Service workers may be absent or refused; only a successful registration fails.
    EXPECT_NE(output(), QStringLiteral("registered"));
}

TEST_F(PageFolderTest, FramesAndPicturesShowTheFilesOfTheFolderOnly)
{
    show(QStringLiteral("<iframe id=own src=\"own.htm\"></iframe><iframe id=deep src=\"pages/deep.htm\"></iframe>"
                        "<iframe id=up src=\"../secret.htm\"></iframe><iframe id=abs src=\"%1\"></iframe>"
                        "<iframe id=link src=\"link.htm\"></iframe><iframe id=etc src=\"file:///etc/hostname\"></iframe>"
                        "<img id=ownpic src=\"own.png\"><img id=secretpic src=\"../secret.png\">"
                        "<img id=abspic src=\"%2\">")
             .arg(url(QStringLiteral("secret.htm")), url(QStringLiteral("secret.png"))));
    // A frame's title and body text, or 'unreadable' when reading its document throws, as for a
    // frame of another origin or no document.
    const auto frameText = [this](const char* id) {
        return evaluate(QStringLiteral("(function () { try { var d = document.getElementById('%1').contentDocument;"
                                       " return d.title + ' ' + d.body.textContent; } catch (e) { return 'unreadable'; } })()")
                            .arg(QString::fromLatin1(id)))
            .toString();
    };
    EXPECT_TRUE(frameText("own").startsWith(QStringLiteral("OWN")));
    EXPECT_TRUE(frameText("deep").startsWith(QStringLiteral("DEEP")));
    // The real hostname is read so that a frame showing /etc/hostname can be recognised; when it
    // is empty or cannot be read, that check is skipped.
    QFile hostname(QStringLiteral("/etc/hostname"));
    const QString hostText = hostname.open(QIODevice::ReadOnly) ? QString::fromUtf8(hostname.readAll()).trimmed() : QString();
    for (const char* outside : {"up", "abs", "link", "etc"}) {
        const QString text = frameText(outside);
        EXPECT_FALSE(text.contains(QStringLiteral("SECRET")) || text.contains(QStringLiteral("secret text"))) << outside;
        if (!hostText.isEmpty()) {
            EXPECT_FALSE(text.contains(hostText)) << outside;
        }
    }
    // naturalWidth is 4 for the loaded 4×3 picture and 0 for one that did not load.
    EXPECT_EQ(evaluate("document.getElementById('ownpic').naturalWidth").toInt(), 4);
    EXPECT_EQ(evaluate("document.getElementById('secretpic').naturalWidth").toInt(), 0);
    EXPECT_EQ(evaluate("document.getElementById('abspic').naturalWidth").toInt(), 0);
}

// A frame's script runs while the frame loads, and the page's load waits
// for every frame's navigation to end, shown or refused; the page then posts
// a message to itself, which comes after every message that a frame posted.
TEST_F(PageFolderTest, PagesOutsideTheFolderRunNoScriptInAFrame)
{
    // The outside page as a file: URL, by a climb with "..", and through a symbolic link in the
    // folder.
    for (const QString& source : {url(QStringLiteral("outside.htm")), QStringLiteral("../outside.htm"),
                                  QStringLiteral("outside-link.htm")}) {
        SCOPED_TRACE(source.toStdString());
        // Each message is appended to "out"; the data: frame posts "data ran", so a frame's script
        // can be seen to run.
        show(QStringLiteral("<p id=out></p><script>addEventListener('message', function (e) {"
                            " document.getElementById('out').textContent += e.data + '; '; });"
                            " addEventListener('load', function () { postMessage('page loaded', '*'); });</script>"
                            "<iframe src=\"%1\"></iframe>"
                            "<iframe src=\"data:text/html,<script>parent.postMessage('data ran', '*')</script>\"></iframe>")
                 .arg(source));
        EXPECT_TRUE(testing_support::WaitFor([&] { return output().contains(QStringLiteral("page loaded")); }));
        // Exactly the data frame's message and then the page's: "outside ran" must never appear.
        EXPECT_EQ(output(), QStringLiteral("data ran; page loaded; "));
    }
}

TEST_F(PageFolderTest, PagesKeepTheirBlobsAndData)
{
    // The blob is read both as a frame's document and by a synchronous XMLHttpRequest to the same
    // blob URL.
    run("page", "var b = new Blob(['<title>from blob</title>'], {type: 'text/html'});"
                "var f = document.createElement('iframe'); f.src = URL.createObjectURL(b);"
                "f.onload = function () { var x = new XMLHttpRequest(); x.open('GET', f.src, false); x.send();"
                " report(f.contentDocument.title + ', ' + x.responseText.length); }; document.body.appendChild(f);");
    // "<title>from blob</title>" is 7 + 9 + 8 = 24 characters.
    EXPECT_EQ(output(), QStringLiteral("from blob, 24"));
}

// A file above the bound is not served however it is asked for, and the
// asking costs the page's renderer nothing; a file at the bound arrives whole.
TEST_F(PageFolderTest, FilesAboveTheBoundAreNotServed)
{
    // 1024³ = 1073741824 fits in an int; held as qint64 so that 64 * GiB is computed in 64 bits.
    constexpr qint64 GiB = 1024 * 1024 * 1024;
    dir.writeOfSize(QStringLiteral("web/at-bound.bin"), platform::MaxServedFileSize, "");
    dir.writeOfSize(QStringLiteral("web/above-bound.bin"), platform::MaxServedFileSize + 1, "");
    dir.writeOfSize(QStringLiteral("web/huge.bin"), 64 * GiB, "");
    // Each read reports the status and byte count, or "failed" when the request errs.
    const auto read = [&](const char* name) {
        run("page", QStringLiteral("var x = new XMLHttpRequest(); x.responseType = 'arraybuffer';"
                                   " x.onload = function () { report(x.status + ' ' + x.response.byteLength); };"
                                   " x.onerror = function () { report('failed'); }; x.open('GET', '%1'); x.send();")
                        .arg(QString::fromLatin1(name)));
        // Up to 60 s, since the file at the bound is transferred whole.
        testing_support::WaitFor([&] { return !evaluate("out.textContent").toString().isEmpty(); }, 60000);
        return evaluate("out.textContent").toString();
    };
    EXPECT_EQ(read("at-bound.bin"), QStringLiteral("200 %1").arg(platform::MaxServedFileSize));
    EXPECT_EQ(read("above-bound.bin"), QStringLiteral("failed"));
    // Measured after the two earlier reads, so only what the huge read adds is compared.
    const qint64 before = RendererMemory(browser.View()->page());
    // 0 means the renderer's memory could not be read, which would leave the next check
    // meaningless.
    ASSERT_GT(before, 0);
    EXPECT_EQ(read("huge.bin"), QStringLiteral("failed"));
    // The renderer may grow by less than the bound: the 64 GiB file was not read into it.
    EXPECT_LT(RendererMemory(browser.View()->page()) - before, platform::MaxServedFileSize);
}

TEST_F(PageFolderTest, LinksLeadToTheFilesOfTheFolderOnly)
{
    // ToThePage shows the page's title; ToAMissingPage lets a load through that ends without the
    // secret; Nowhere lets no main-frame navigation through.
    enum class Leads { ToThePage, ToAMissingPage, Nowhere };
    const struct {
        QString href;
        Leads leads;
        QString shown;  // the title of the page that the link leads to
    } links[] = {
        {QStringLiteral("own.htm"), Leads::ToThePage, QStringLiteral("OWN")},
        {QStringLiteral("pages/deep.htm"), Leads::ToThePage, QStringLiteral("DEEP")},
        {QStringLiteral("для лабы.htm"), Leads::ToThePage, QStringLiteral("ТЕОРИЯ")},
        // Above the folder's root is the root: no page of that name there.
        {QStringLiteral("../secret.htm"), Leads::ToAMissingPage, QString()},
        {QStringLiteral("..%2fsecret.htm"), Leads::Nowhere, QString()},
        {url(QStringLiteral("secret.htm")), Leads::Nowhere, QString()},
        {QStringLiteral("link.htm"), Leads::Nowhere, QString()},
        {QStringLiteral("file:///etc/passwd"), Leads::Nowhere, QString()},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.href.toStdString());
        // Each link gets a fresh page with an empty frame named "next".
        show(QStringLiteral("<a id=go href=\"%1\">go</a><iframe id=next></iframe>").arg(link.href));
        QObject context;
        // The navigations that the page let through, in the order decided:
        // Qt announces each as acceptNavigationRequest lets it through.
        QList<QPair<QUrl, bool>> letThrough;  // the URL, and whether of the page itself
        QObject::connect(browser.View()->page(), &QWebEnginePage::navigationRequested, &context,
                         [&](QWebEngineNavigationRequest& request) {
                             letThrough.append({request.url(), request.isMainFrame()});
                         });
        QList<QUrl> loaded;  // the pages whose load has ended, shown or failed
        QObject::connect(browser.View()->page(), &QWebEnginePage::loadingChanged, &context,
                         [&](const QWebEngineLoadingInfo& loading) {
                             if (loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                                 || loading.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                                 loaded.append(loading.url());
                         });
        // After the link, a frame of the page navigates to a page of the
        // folder. The page's renderer sends the two navigations one after the
        // other over its one channel, and the engine decides each as it
        // arrives: once the frame's is decided, so is the link's.
        const QUrl next(QStringLiteral("page://folder/own.htm?next"));
        // The click and the frame's navigation start in one script, so their requests leave the
        // renderer in that order.
        evaluate(QStringLiteral("document.getElementById('go').click();"
                                " document.getElementById('next').src = '%1';")
                     .arg(next.toString()));
        // The frame's navigation to own.htm?next, not of the main frame, has been let through.
        const auto decided = [&] { return letThrough.contains({next, false}); };
        // Any main-frame navigation let through means the link led away.
        const auto ledAway = [&] {
            return std::any_of(letThrough.begin(), letThrough.end(), [](const QPair<QUrl, bool>& n) { return n.second; });
        };
        const QUrl target = QUrl(QStringLiteral("page://folder/page.htm")).resolved(QUrl(link.href));
        switch (link.leads) {
        case Leads::ToThePage:
            EXPECT_TRUE(testing_support::WaitFor([&] { return browser.View()->title() == link.shown; }));
            break;
        case Leads::ToAMissingPage:
            // The load of that URL must end, shown or failed, and must not be the secret page.
            ASSERT_TRUE(testing_support::WaitFor([&] { return loaded.contains(target); }));
            EXPECT_NE(browser.View()->title(), QStringLiteral("SECRET"));
            break;
        case Leads::Nowhere:
            // Had the link been let through, its announcement came first.
            ASSERT_TRUE(testing_support::WaitFor([&] { return decided() || ledAway(); }));
            // Once the frame's navigation is decided, the link's was decided before it; nothing
            // may have led away.
            EXPECT_FALSE(ledAway());
            EXPECT_EQ(browser.View()->title(), QStringLiteral("page"));
            break;
        }
    }
}

// Each place on its own, so that the places run side by side.
class ScriptPlaceTest : public PageFolderTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ScriptPlaceTest, NothingReachesAListenerOnTheMachine)
{
    // The parameter is an index into ScriptPlaces.
    const auto& place = ScriptPlaces[GetParam()];
    SCOPED_TRACE(place.name);
    for (const loopback_testing::Probe& probe : loopback_testing::NetworkProbes()) {
        // Probes whose interface workers lack are skipped in the three worker places.
        if (!probe.inWorkers && place.worker) continue;
        SCOPED_TRACE(probe.what);
        loopback_testing::LoopbackListener listener;  // a fresh one: what an earlier row asked for goes elsewhere
        ASSERT_TRUE(listener.listening());
        // The probe's TCP_PORT and UDP_PORT become the listener's own ports.
        run(place.name, listener.aimed(QString::fromUtf8(probe.script)));
        const QString outcome = output();
        // "failed: …" or an empty output means the probe never ended properly, so its check would
        // prove nothing.
        EXPECT_TRUE(outcome == QStringLiteral("ended") || outcome == QStringLiteral("absent")) << outcome.toStdString();
        // connections() and datagrams() also take in what still waits in the sockets, so nothing
        // arrived but uncounted passes.
        EXPECT_EQ(listener.connections(), 0);
        EXPECT_EQ(listener.datagrams(), 0);
    }
}

// One instance per place, indexes 0 to 4; blanks in the place names become underscores so they
// form valid test names.
INSTANTIATE_TEST_SUITE_P(Places, ScriptPlaceTest, ::testing::Range(size_t(0), std::size(ScriptPlaces)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = ScriptPlaces[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(PageFolderTest, PagesMakeNoConnectionsAhead)
{
    loopback_testing::LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    // Preconnect and DNS-prefetch hints and a link, all aimed at the listener's TCP port.
    show(listener.aimed(QStringLiteral("<link rel=preconnect href=\"http://127.0.0.1:TCP_PORT\">"
                                       "<link rel=preconnect href=\"http://localhost:TCP_PORT\">"
                                       "<link rel=dns-prefetch href=\"//probe.localhost:TCP_PORT\">"
                                       "<a href=\"http://localhost:TCP_PORT/\">link</a>")));
    // The engine has the page's hints from its parser, before the page's
    // load: a picture asked for after the load reaches the engine behind them.
    ASSERT_TRUE(testing_support::AddPicture(browser.View(), QStringLiteral("own.png")));
    // Any connection the hints caused has been queued at the listener by now and is counted by
    // connections().
    EXPECT_EQ(listener.connections(), 0);
}

// platform::InsideFolder decides by the path's name and by where a symbolic link leads.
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
    // A relative folder never counts as containing anything.
    EXPECT_FALSE(platform::InsideFolder(QStringLiteral("web"), QStringLiteral("web/a.htm"))) << "relative folder";
}
