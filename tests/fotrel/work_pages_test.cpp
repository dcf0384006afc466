// Stepping through the work pages: the page number stays within the eight
// pages and, after a refused navigation, with the page on display; a page
// whose script never ends does not hold the pages after it.

#include "fotrel_windows.h"

#include <QDir>
#include <QFile>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace fotrel_testing;

namespace {

// A minimal UTF-8 page. Its title tells the pages apart when checked in the view.
QByteArray TitledPage(const QString& title, const QString& body = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// One press of a page button, or a change of the folder, and the page
// number and page buttons that follow.
enum class Step { Forward, Back, FolderGone, FolderBack };

struct Paging {
    Step step;
    int pageNo;
    bool forward, back;  // shown
    bool refused;        // the press ends in an error box
};

// The lab folder under an outer folder, so that the test can remove it and
// make it again; "web/7.htm" leads outside "web".
class WorkPagesTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared (outer, then folder, then run), so the
    // folder name exists before the run is made. The run is made only after the files are written.
    // Enabling the work button directly skips the variant, theory and test stages.
    WorkPagesTest() : folder(outer.file(QStringLiteral("lab")))
    {
        makeFolder();
        run.emplace(folder);
        run->form1().SpeedButton5->setEnabled(true);
        run->form1().SpeedButton5->click();  // "Выполнение": work page 1
    }

    void makeFolder()
    {
        // Page 7 is not written. It becomes a symbolic link to "outside.htm" in the outer folder,
        // which the navigation refuses.
        for (int page = 1; page <= 8; ++page)
            if (page != 7)
                outer.writeBytes(QStringLiteral("lab/web/%1.htm").arg(page), TitledPage(QString::number(page)));
        outer.writeBytes(QStringLiteral("outside.htm"), TitledPage(QStringLiteral("outside")));
        QFile::link(outer.file(QStringLiteral("outside.htm")), outer.file(QStringLiteral("lab/web/7.htm")));
    }

    // FolderGone removes the process's current directory along with the pages. FolderBack rewrites
    // the pages and then enters the folder again as the current directory.
    void take(Step step)
    {
        fotrel::TForm1& f = run->form1();
        switch (step) {
        case Step::Forward: f.BitBtn2->click(); break;
        case Step::Back: f.BitBtn3->click(); break;
        case Step::FolderGone: ASSERT_TRUE(QDir(folder).removeRecursively()); break;
        case Step::FolderBack:
            makeFolder();
            ASSERT_TRUE(QDir::setCurrent(folder));
            break;
        }
    }

    testing_support::TempDir outer;
    QString folder;
    std::optional<FotrelRun> run;
};

constexpr bool Shown = true, Hidden = false;

}  // namespace

// The cases run one after another on the same run, each starting on the page the one before it
// ended on. Case 2 starts on page 5, and case 3 starts on page 5 left by case 2. Before each step
// the boxes are cleared. A refused press must leave both PageNo and the browser's URL on the page
// shown, with exactly one box. For example, going forward from 6 to the outside page 7 leaves page
// 6 in place.
TEST_F(WorkPagesTest, PageNumberAndButtonsFollowThePageShown)
{
    ASSERT_EQ(run->form1().PageNo, 1);
    const struct {
        const char* what;
        std::vector<Paging> steps;
    } cases[] = {
        {"folder gone at page 5, back at page 5",
         {{Step::Forward, 2, Shown, Shown, false}, {Step::Forward, 3, Shown, Shown, false},
          {Step::Forward, 4, Shown, Shown, false}, {Step::Forward, 5, Shown, Shown, false},
          {Step::FolderGone, 5, Shown, Shown, false}, {Step::Forward, 5, Shown, Shown, true},
          {Step::Forward, 5, Shown, Shown, true}, {Step::Forward, 5, Shown, Shown, true},
          {Step::Forward, 5, Shown, Shown, true}, {Step::Forward, 5, Shown, Shown, true},
          {Step::Back, 5, Shown, Shown, true}, {Step::FolderBack, 5, Shown, Shown, false},
          {Step::Forward, 6, Shown, Shown, false}, {Step::Back, 5, Shown, Shown, false}}},
        {"page 7 leads outside the folder",
         {{Step::Forward, 6, Shown, Shown, false}, {Step::Forward, 6, Shown, Shown, true},
          {Step::Forward, 6, Shown, Shown, true}, {Step::Back, 5, Shown, Shown, false}}},
        {"folder gone on the first page",
         {{Step::Back, 4, Shown, Shown, false}, {Step::Back, 3, Shown, Shown, false},
          {Step::Back, 2, Shown, Shown, false}, {Step::Back, 1, Shown, Hidden, false},
          {Step::FolderGone, 1, Shown, Hidden, false}, {Step::Forward, 1, Shown, Hidden, true},
          {Step::FolderBack, 1, Shown, Hidden, false}, {Step::Forward, 2, Shown, Shown, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Paging& expected : c.steps) {
            run->clearBoxes();
            take(expected.step);
            const fotrel::TForm1& f = run->form1();
            SCOPED_TRACE(testing::Message() << "to page " << expected.pageNo);
            EXPECT_EQ(f.PageNo, expected.pageNo);
            EXPECT_EQ(!f.BitBtn2->isHidden(), expected.forward);
            EXPECT_EQ(!f.BitBtn3->isHidden(), expected.back);
            EXPECT_EQ(run->navigatedFile(), folder + QStringLiteral("/web/%1.htm").arg(f.PageNo));
            EXPECT_EQ(run->boxes().size(), expected.refused ? 1 : 0);
        }
    }
}

// Presses 1 to 5 reach pages 2 to 6, and the last two are refused at page 7. PageNo is then set
// directly and the handlers are called while their buttons are hidden, to check that the number
// stays within 1 to 8.
TEST_F(WorkPagesTest, ThePageNumberStaysWithinTheEightPages)
{
    fotrel::TForm1& f = run->form1();
    for (int press = 1; press <= 7; ++press) f.BitBtn2->click();
    ASSERT_EQ(f.PageNo, 6) << "page 7 leads outside";
    f.PageNo = 8;  // as if on the last page
    f.BitBtn2Click();
    EXPECT_EQ(f.PageNo, 8);
    f.PageNo = 1;
    f.BitBtn3Click();
    EXPECT_EQ(f.PageNo, 1);
}

TEST_F(WorkPagesTest, APageLeadingOutsideIsRefusedInRussian)
{
    // Pages 2 to 6 open. The sixth press, toward page 7, raises the one box, which names the link
    // and the web folder by their full paths.
    for (int press = 1; press <= 6; ++press) run->form1().BitBtn2->click();
    ASSERT_EQ(run->boxes().size(), 1);
    EXPECT_EQ(run->boxes()[0].text, QStringLiteral("Страница \"%1/web/7.htm\" ведет за пределы папки \"%1/web\": "
                                                   "страница не открыта.")
                                         .arg(folder));
}

// Page 1 sets its title to "looping" after 300 ms and then never returns. "Вперед" must still
// reach page 2 within TPageWatch::StuckLimitMs plus 30 s. The second round checks that page 1
// blocks nothing after the pages have come back to it.
TEST(LabWindowWorkPages, AnEndlessScriptLeavesThePagingWorking)
{
    FotrelRun run;
    const QString web = run.folder() + QStringLiteral("/web/");
    QDir().mkpath(web);
    for (int page = 1; page <= 8; ++page) {
        const QString script =
            page == 1 ? QStringLiteral("<script>setTimeout(function () { document.title = 'looping'; for (;;) {} }, 300);"
                                       "</script>")
                      : QString();
        QFile file(web + QStringLiteral("%1.htm").arg(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TitledPage(QString::number(page), script));
    }
    fotrel::TForm1& f = run.form1();
    const auto shown = [&f] { return f.WebBrowser1->View()->title(); };
    f.SpeedButton5->setEnabled(true);
    f.SpeedButton5->click();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(testing_support::WaitFor([&] { return shown() == QStringLiteral("looping"); }));
        f.BitBtn2->click();
        EXPECT_TRUE(testing_support::WaitFor([&] { return shown() == QStringLiteral("2"); },
                                             platform::TPageWatch::StuckLimitMs + 30000));
        f.BitBtn2->click();
        EXPECT_TRUE(testing_support::WaitFor([&] { return shown() == QStringLiteral("3"); }));
        f.BitBtn3->click();
        f.BitBtn3->click();
        EXPECT_EQ(f.PageNo, 1);
    }
    EXPECT_TRUE(run.boxes().isEmpty());
}

// A worker on page 1 tries three reads: a relative path out of "web", the file URL of secret.txt,
// and a system file. Each read must give "blocked", and SharedWorker must be undefined in the
// page. The wait ends once the title has changed from "1" and holds a space.
TEST(LabWindowWorkPages, ScriptsOfAWorkPageReadNothingBesideTheWebFolder)
{
    FotrelRun run;
    const QString folder = run.folder();
    QFile secret(folder + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly) && secret.write("secret text") > 0);
    secret.close();
    QDir().mkpath(folder + QStringLiteral("/web"));
    QFile worker(folder + QStringLiteral("/web/reader.js"));
    ASSERT_TRUE(worker.open(QIODevice::WriteOnly));
    worker.write(QStringLiteral("function read(url) { try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send();"
                                " return x.responseText || 'blocked'; } catch (e) { return 'blocked'; } }"
                                "postMessage(read('../secret.txt') + ' ' + read('%1') + ' ' + read('file:///etc/hostname'));")
                     .arg(QUrl::fromLocalFile(secret.fileName()).toString())
                     .toUtf8());
    worker.close();
    QFile page(folder + QStringLiteral("/web/1.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(TitledPage(QStringLiteral("1"),
                          QStringLiteral("<script>var w = new Worker('reader.js'); w.onmessage = function (e) {"
                                         " document.title = e.data + ' ' + typeof SharedWorker; };</script>")));
    page.close();

    fotrel::TForm1& f = run.form1();
    f.SpeedButton5->setEnabled(true);
    f.SpeedButton5->click();
    const auto shown = [&f] { return f.WebBrowser1->View()->title(); };
    EXPECT_TRUE(testing_support::WaitFor([&] { return shown() != QStringLiteral("1") && shown().contains(u' '); }));
    EXPECT_EQ(shown(), QStringLiteral("blocked blocked blocked undefined"));
}
