// The main window of the lab shell on the offscreen platform: start-up from
// real ZIP packages and lab folders, the error boxes, the menu layout, the
// clean-up at exit, and the navigation between the pages.

#include "testfiles.h"
#include "zipfiles.h"
#include "uClasses.h"
#include "uLabWork.h"
#include "uMenuForm.h"
#include "uAboutBox.h"
#include "uResultDlg.h"
#include "htmlview.h"
#include "pagewatch.h"
#include "viewscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <ostream>
#include <memory>
#include <string>

#include <csignal>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WriteZip;
using testing_support::WaitFor;

namespace {

// Builds the [Header] section of a lab description; Description is always "Описание", which the
// about-box test expects as the memo's text.
QString Header(const QString& title, const QString& author)
{
    return QStringLiteral("[Header]\nTitle=%1\nAuthor=%2\nDescription=Описание\n").arg(title, author);
}

// Builds one Information chapter; QString::arg fills every lowest-numbered placeholder at once, so
// section "A" with id 2 gives "[A]" and "Title=Глава A" from the first arg, then Identifier=2, and
// RequiredChapters and Document from the last pair. An empty required string leaves the chapter
// without prerequisites.
QString InfoChapter(const QString& section, int id, const QString& required, const QString& document)
{
    return QStringLiteral("[%1]\nType=Information\nTitle=Глава %1\nIdentifier=%2\nRequiredChapters=%3\nDocument=%4\n")
        .arg(section)
        .arg(id)
        .arg(required, document);
}

// Chapters are named C0, C1, … with identifiers 1, 2, …, none requiring another and all pointing
// at a.htm; Lab(0) is the header alone, which gives a menu of just the exit button.
QString Lab(int chapters)
{
    QString text = Header(QStringLiteral("Лаба"), QStringLiteral("Автор"));
    for (int i = 0; i < chapters; ++i) text += InfoChapter(QStringLiteral("C%1").arg(i), i + 1, QString(), "a.htm");
    return text;
}

// Base fixture: each test gets a runtime folder, a start folder that is also the current
// directory, and a box recorder from which the tests read every box the form asked for.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window title test expects exactly this string back from the form.
        platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    }
    void TearDown() override
    {
        m_form.reset();
    }

    TMainForm& Start(const QStringList& arguments)
    {
        // The form does its whole start-up in the constructor, so the tests read StartedUp() and
        // the recorded boxes right after this call.
        m_form = std::make_unique<TMainForm>(arguments);
        return *m_form;
    }
    // Starts on a lab folder "lab" in the start folder and shows the window.
    TMainForm& ShowLab(const QString& labText)
    {
        // The path is relative and resolves against the start folder because m_currentDir made it
        // current; tests may write the chapter documents into lab/ after this, since a page reads
        // its file only when opened.
        m_start.writeAnsi(QStringLiteral("lab/labwork.lbw"), labText);
        Start({QStringLiteral("lab/labwork.lbw")});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a reference.
        EXPECT_TRUE(m_form->StartedUp());
        m_form->show();
        return *m_form;
    }
    // The fixed place the form unpacks into when nothing stands in its way; the form reports a
    // different folder in UnpackFolder() when it had to use one of its own beside it.
    QString UnpackFolder() const { return m_runtime.path() + QStringLiteral("/dovratmp"); }
    // A file in the run's own folder inside the unpack folder.
    QString Unpacked(const QString& name) const { return m_form->LabFolder() + u'/' + name; }
    // Hidden and system entries are listed too, so an emptiness check also catches leftovers whose
    // names start with a dot; "." and ".." are left out so an empty folder gives an empty list.
    QStringList UnpackFolderEntries() const
    {
        return QDir(UnpackFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    }

    RuntimeFolder m_runtime;
    TempDir m_start;
    // Initialised from m_start, so it must stay declared after m_start; members are built in
    // declaration order.
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
    // Declared last so it is destroyed first, while the folders its exit clean-up works on still
    // exist.
    std::unique_ptr<TMainForm> m_form;
};

// ---------------------------------------------------------------- start-up errors

struct DamagedCase {
    // Names the test instance, through both PrintTo and the name generator of the instantiation.
    const char* label;
    QStringList arguments;       // relative to the start folder
    const char* file;            // what the start folder holds, if anything
    bool shownInFull;            // the box names the full path in the start folder
    const char* shownName;
    bool fileIsFifo = false;     // the file is a FIFO that nobody writes to
};

// Lets gtest print a failing case by its label instead of the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

class DamagedPackageTest : public MainFormTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPackageTest, ShowsTheErrorBoxAndDoesNotStart)
{
    const DamagedCase& c = GetParam();
    // Only the first character is tested, so a case whose file is "" leaves the start folder
    // empty; otherwise the file gets lab text, which is not a ZIP archive.
    if (*c.file && c.fileIsFifo) m_start.makeFifo(QString::fromUtf8(c.file));
    else if (*c.file) m_start.writeAnsi(QString::fromUtf8(c.file), Lab(1));
    TMainForm& form = Start(c.arguments);

    EXPECT_FALSE(form.StartedUp());
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    const platform::BoxRequest& box = m_boxes.boxes().first();
    // The cases without an argument expect the full path of data.lwz in the start folder; the
    // cases with an argument expect the name just as it was passed.
    const QString name = c.shownInFull ? m_start.file(QString::fromUtf8(c.shownName)) : QString::fromUtf8(c.shownName);
    EXPECT_EQ(box.text, QStringLiteral("Ошибка загрузки: поврежден файл данных \"%1\".\nЗавершение работы программы.")
                            .arg(name));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.kind, platform::BoxKind::MessageBox);
    EXPECT_EQ(box.owner, &form);
    // LabWork is the global lab object; a failed start must leave it unset.
    EXPECT_EQ(LabWork, nullptr);
}

// The cases cover a missing default package, a default package that is plain text, an argument
// ending in upper-case ".LBW" that is taken as an archive rather than a lab description, a missing
// archive, and a FIFO that would block a reader forever.
INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedPackageTest,
    ::testing::Values(DamagedCase{"NoArgumentNoDataLwz", {}, "", true, "data.lwz"},
                      DamagedCase{"DataLwzIsText", {}, "data.lwz", true, "data.lwz"},
                      DamagedCase{"UpperCaseLbwIsAnArchive", {"labwork.LBW"}, "labwork.LBW", false, "labwork.LBW"},
                      DamagedCase{"MissingArchive", {"nothing.lwz"}, "", false, "nothing.lwz"},
                      DamagedCase{"ArchiveIsAFifo", {"pipe.lwz"}, "pipe.lwz", false, "pipe.lwz", true}),
    [](const auto& info) { return std::string(info.param.label); });

// Unpacking is flat: "pics/a.png" lands as a.png in the run's folder. The box names the lab
// description the form looked for there, labwork.lbw.
TEST_F(MainFormTest, ArchiveWithoutLabDescriptionNamesItAndDeletesWhatItUnpacked)
{
    WriteZip(m_start.file("pack.lwz"), {{"readme.txt", "x"}, {"pics/a.png", "y"}});
    TMainForm& form = Start({"pack.lwz"});

    EXPECT_FALSE(form.StartedUp());
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    EXPECT_EQ(m_boxes.boxes().first().text,
              QStringLiteral("Ошибка чтения файла данных.\nФайл: \"%1\".\nЗавершение работы программы.")
                  .arg(Unpacked("labwork.lbw")));
    EXPECT_EQ(m_boxes.boxes().first().caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(QFile::exists(Unpacked("readme.txt")));
    EXPECT_TRUE(QFile::exists(Unpacked("a.png")));

    // Destroying the form runs its exit clean-up, which empties the unpack folder but keeps the
    // folder itself.
    m_form.reset();
    EXPECT_TRUE(UnpackFolderEntries().isEmpty());
    EXPECT_TRUE(QFileInfo(UnpackFolder()).isDir());
}

TEST_F(MainFormTest, UnpackFolderReplacedByALinkIsLeftAloneAndAFolderOfTheRunsOwnStandsIn)
{
    TempDir elsewhere;
    // The fixed unpack folder becomes a symbolic link to another folder before the form starts.
    ASSERT_TRUE(QFile::link(elsewhere.path(), UnpackFolder()));
    WriteZip(m_start.file("pack.lwz"), {{"labwork.lbw", testing_support::Ansi(Lab(1))}});
    TMainForm& form = Start({"pack.lwz"});

    ASSERT_TRUE(form.StartedUp());
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
    const QString standIn = form.UnpackFolder();
    EXPECT_TRUE(standIn.startsWith(UnpackFolder() + u'-')) << standIn.toStdString();
    EXPECT_TRUE(form.LabFolder().startsWith(standIn + QStringLiteral("/run-")));
    EXPECT_EQ(LabWork->Chapters.Count(), 1);
    // Nothing was unpacked through the link into its target.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    m_form.reset();
    EXPECT_FALSE(QFileInfo::exists(standIn));
    EXPECT_TRUE(QFileInfo(UnpackFolder()).isSymLink());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// A folder with no labwork.lbw in it: unlike the archive case, the box shows the argument as given
// rather than a full path.
TEST_F(MainFormTest, FolderWithoutLabDescriptionNamesTheArgumentAsGiven)
{
    QDir(m_start.path()).mkdir("empty");
    Start({"empty/labwork.lbw"});
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    EXPECT_EQ(m_boxes.boxes().first().text,
              QStringLiteral("Ошибка чтения файла данных.\nФайл: \"empty/labwork.lbw\".\nЗавершение работы программы."));
}

// ---------------------------------------------------------------- packages

TEST_F(MainFormTest, ArchiveIsUnpackedFlatAndItsFilesAreDeletedAtExit)
{
    // Four entries whose folder parts are dropped on unpacking, so "first/dup.txt" and
    // "second/dup.txt" both land on dup.txt and the later one wins, as the read of "two" shows.
    WriteZip(m_start.file("data.lwz"), {{"lab/labwork.lbw", testing_support::Ansi(Lab(2))},
                                         {"docs/a.htm", "<html></html>"},
                                         {"first/dup.txt", "one"},
                                         {"second/dup.txt", "two"}});
    // A file left by an earlier run must survive this run's clean-up, so only files this run wrote
    // are deleted.
    m_runtime.writeBytes("dovratmp/earlier.txt", "left by an earlier run");
    TMainForm& form = Start({});

    ASSERT_TRUE(form.StartedUp());
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
    // The lab folder sits two levels below the unpack folder (unpack/run-…/lab); canonical paths
    // are compared so that links in the temporary paths cannot cause a false mismatch.
    EXPECT_EQ(QDir(form.LabFolder() + "/../..").canonicalPath(), QFileInfo(UnpackFolder()).canonicalFilePath());
    // The form makes the lab folder the current directory, so chapter documents resolve relative
    // to it.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(form.LabFolder()).canonicalFilePath());
    // Every write is recorded in archive order, duplicates included, so the list holds dup.txt
    // twice.
    EXPECT_EQ(form.FExtractedFiles, QStringList({Unpacked("labwork.lbw"), Unpacked("a.htm"), Unpacked("dup.txt"),
                                                 Unpacked("dup.txt")}));
    QFile dup(Unpacked("dup.txt"));
    ASSERT_TRUE(dup.open(QIODevice::ReadOnly));
    EXPECT_EQ(dup.readAll(), "two");
    dup.close();
    EXPECT_EQ(LabWork->Chapters.Count(), 2);

    m_form.reset();
    // Only the earlier run's file is left; this run's files and its run folder are gone.
    EXPECT_EQ(UnpackFolderEntries(), QStringList({"earlier.txt"}));
}

// A full path to a folder elsewhere, with a space in its name, is used where it lies: nothing is
// copied and nothing there is removed at exit.
TEST_F(MainFormTest, LabFolderByFullPathIsReadInPlaceAndNothingIsDeleted)
{
    TempDir elsewhere;
    elsewhere.writeAnsi("my lab/labwork.lbw", Lab(1));
    elsewhere.writeBytes("my lab/a.htm", "<html></html>");
    TMainForm& form = Start({elsewhere.file("my lab/labwork.lbw")});

    ASSERT_TRUE(form.StartedUp());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(elsewhere.file("my lab")).canonicalFilePath());
    EXPECT_EQ(LabWork->Title, QStringLiteral("Лаба"));
    m_form.reset();
    EXPECT_TRUE(QFile::exists(elsewhere.file("my lab/labwork.lbw")));
    EXPECT_TRUE(QFile::exists(elsewhere.file("my lab/a.htm")));
}

TEST_F(MainFormTest, RelativeLabFolderWrittenOnWindowsIsFound)
{
    m_start.writeAnsi("Labs/Light/labwork.lbw", Lab(3));
    // Backslashes and a case that differs from the folders on disk ("labs\LIGHT" against
    // "Labs/Light") must still find the description.
    TMainForm& form = Start({"labs\\LIGHT\\labwork.lbw"});

    ASSERT_TRUE(form.StartedUp());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(m_start.file("Labs/Light")).canonicalFilePath());
    EXPECT_EQ(LabWork->Chapters.Count(), 3);
}

// With a bare file name there is no folder part to change into, so the current directory stays the
// start folder.
TEST_F(MainFormTest, LabDescriptionWithoutFolderPartKeepsTheCurrentDirectory)
{
    m_start.writeAnsi("labwork.lbw", Lab(1));
    ASSERT_TRUE(Start({"labwork.lbw"}).StartedUp());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(m_start.path()).canonicalFilePath());
}

// ---------------------------------------------------------------- menu layout

struct MenuCase {
    // Number of chapters in the lab; the menu then holds one more button for the exit.
    int chapters;
    int height;  // of every button
    int step;    // between the tops of two buttons
};

// Names the printed case by its number of chapters.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.chapters << " chapters"; }

class MenuLayoutTest : public MainFormTest, public ::testing::WithParamInterface<MenuCase> {};

// Every button has x 32 and width 569, with its top at 106 plus i times step. With 4 chapters
// button 2 starts at 106 + 2 × 64 = 234 and is 56 high; with 40 chapters each button has height 0
// and the tops are 7 apart.
TEST_P(MenuLayoutTest, ButtonsFollowTheHeightRule)
{
    const MenuCase& c = GetParam();
    m_start.writeAnsi("lab/labwork.lbw", Lab(c.chapters));
    ASSERT_TRUE(Start({"lab/labwork.lbw"}).StartedUp());

    ASSERT_EQ(MenuButtons.size(), c.chapters + 1);
    for (int i = 0; i <= c.chapters; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MenuButtons[i]->geometry(), QRect(32, 106 + i * c.step, 569, c.height));
        EXPECT_EQ(MenuButtons[i]->parentWidget(), m_form->panBox);
        // Chapter buttons carry their chapter index as Tag; the exit button carries -1.
        EXPECT_EQ(MenuButtons[i]->Tag, i < c.chapters ? i : -1);
    }
    // The exit button is the last one, after all the chapters.
    TMyBitBtn* exit = MenuButtons.last();
    EXPECT_EQ(exit->text(), QStringLiteral("Выход из программы"));
    EXPECT_EQ(exit->Glyph().size(), QSize(28, 28));
    EXPECT_EQ(exit->Margin(), 10);
    EXPECT_EQ(exit->Spacing(), 10);
}

INSTANTIATE_TEST_SUITE_P(Chapters, MenuLayoutTest,
                         ::testing::Values(MenuCase{0, 57, 65}, MenuCase{4, 56, 64}, MenuCase{10, 21, 29},
                                           MenuCase{40, 0, 7}),
                         [](const auto& info) { return std::to_string(info.param.chapters); });

TEST_F(MainFormTest, MenuShowsTitlesAuthorAndDefaultCaption)
{
    ShowLab(Header("Световоды", "") + "[A]\nType=Information\nIdentifier=1\n");
    EXPECT_EQ(m_form->panCopyrights->Caption(), QStringLiteral("Copyright "));
    EXPECT_EQ(m_form->panTitle->Caption(), QStringLiteral("Световоды"));
    EXPECT_EQ(MenuButtons[0]->text(), QStringLiteral("* Error reading chapter *"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Kivo 1.0"));
    EXPECT_FALSE(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_form->windowState() & Qt::WindowMaximized);
}

TEST_F(MainFormTest, FooterNamesTheAuthor)
{
    ShowLab(Lab(1));
    EXPECT_EQ(m_form->panCopyrights->Caption(), QStringLiteral("Copyright Автор"));
}

// authorLine is the label the about box should show; with no author it is empty rather than
// "Авторство: " with nothing after it.
struct AboutCase {
    const char* author;
    const char* authorLine;
};

void PrintTo(const AboutCase& c, std::ostream* os) { *os << (*c.author ? "author" : "no author"); }

class AboutBoxTest : public MainFormTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutBoxTest, FooterClickFillsTheAboutBoxFromTheLab)
{
    ShowLab(Header("Световоды", QString::fromUtf8(GetParam().author)));
    // AboutDlg is the global the footer click opens; the dialog is a child of the form, so it goes
    // with the form.
    AboutDlg = new TAboutDlg(m_form.get());
    QStringList shown;
    // A zero timer fires only once an event loop runs, which during the synchronous click below is
    // the dialog's own loop. There it reads the three fields and closes the dialog so the click
    // can return.
    QTimer::singleShot(0, [&] {
        shown = {AboutDlg->Label1->text(), AboutDlg->Label2->text(), AboutDlg->Memo1->toPlainText()};
        AboutDlg->accept();
    });
    const QPointF centre = QRectF(m_form->panCopyrights->rect()).center();
    // A press followed by a release makes a full click; on release no button is held any more,
    // hence NoButton as the button state.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, m_form->panCopyrights->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_form->panCopyrights, &click);
    }
    // Clears the global so that no later code reaches a dialog that goes away with the form.
    AboutDlg = nullptr;
    EXPECT_EQ(shown, QStringList({"Световоды", QString::fromUtf8(GetParam().authorLine), "Описание"}));
}

INSTANTIATE_TEST_SUITE_P(Authors, AboutBoxTest,
                         ::testing::Values(AboutCase{"Кафедра", "Авторство: Кафедра"}, AboutCase{"", ""}),
                         [](const auto& info) { return std::string(*info.param.author ? "Author" : "NoAuthor"); });

// ---------------------------------------------------------------- navigation

QImage GlyphImage(const QString& name) { return LoadGlyph(name).toImage(); }

// A chapter without prerequisites gets a red marker, while B, which requires chapter 1, gets grey
// until A is passed.
TEST_F(MainFormTest, MarkersFollowThePrerequisitesOnEveryShowOfTheMenu)
{
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm") + InfoChapter("B", 2, "1", "b.htm"));
    EXPECT_EQ(MenuButtons[0]->Glyph().toImage(), GlyphImage("BUBBLE_RED"));
    EXPECT_EQ(MenuButtons[1]->Glyph().toImage(), GlyphImage("BUBBLE_GRY"));

    LabWork->Chapters.Items(0)->Passed = true;
    // ShowPage on the page already shown runs no show handler, so B keeps its grey marker although
    // A is now passed.
    m_form->ShowPage(m_form->tsMenu);  // already shown: nothing runs
    EXPECT_EQ(MenuButtons[1]->Glyph().toImage(), GlyphImage("BUBBLE_GRY"));
    // Leaving the menu and coming back runs its show handler again, which rereads the
    // prerequisites and lights B red.
    m_form->ShowPage(m_form->tsLab);
    m_form->ShowPage(m_form->tsMenu);
    EXPECT_EQ(MenuButtons[1]->Glyph().toImage(), GlyphImage("BUBBLE_RED"));
}

// Once the menu is painted the page renderer starts, and the HTML page is
// shown beneath the menu until the view has drawn: the menu stays on top and
// takes the clicks, no page handler runs, the focus stays.
TEST_F(MainFormTest, RendererWarmUpLeavesTheMenuAsItWas)
{
    bool started = false;
    bool shownBeneath = false;
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm") + InfoChapter("B", 2, "1", "b.htm"));
    // The check runs inside the signal, while the warm-up page is up: the view is visible, yet the
    // widget under its centre belongs to the menu page, so the menu is on top.
    QObject::connect(m_form->FHTMLView, &platform::THTMLViewer::RendererStarted, [&] {
        started = true;
        const QPoint viewCentre = m_form->FHTMLView->mapTo(m_form->Pages, m_form->FHTMLView->rect().center());
        QWidget* clicked = m_form->Pages->childAt(viewCentre);
        shownBeneath = m_form->FHTMLView->isVisible() && m_form->tsMenu->isAncestorOf(clicked);
    });
    MenuButtons[0]->setFocus();
    // If the menu's show handler ran again during the warm-up, B's marker would turn red; still
    // grey afterwards proves it did not.
    LabWork->Chapters.Items(0)->Passed = true;  // the menu's handler would light B's marker

    ASSERT_TRUE(WaitFor([&] { return started; }));
    EXPECT_TRUE(shownBeneath);
    // The HTML page hides again once the view has drawn.
    ASSERT_TRUE(WaitFor([&] { return m_form->tsHTML->isHidden(); }));
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
    EXPECT_TRUE(m_form->tsMenu->isVisible());
    EXPECT_EQ(MenuButtons[1]->Glyph().toImage(), GlyphImage("BUBBLE_GRY"));
    EXPECT_EQ(m_form->focusWidget(), MenuButtons[0]);
}

// A chapter opened before the view has drawn its warm-up shows its page in
// place, and the warm-up's end leaves it so. With no focus before the click,
// only the page's show handler gives the view the focus.
TEST_F(MainFormTest, ChapterOpenedDuringTheWarmUpShowsItsPageInPlace)
{
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm"));
    m_start.writeAnsi("lab/a.htm", "<html><body><p>Лазерный диод</p></body></html>");
    bool loaded = false;
    QObject::connect(m_form->FHTMLView, &platform::THTMLViewer::PageLoaded, [&](bool ok) { loaded = ok; });
    bool started = false;
    bool warmUpOver = false;
    QObject::connect(m_form->FHTMLView, &platform::THTMLViewer::RendererStarted, [&] {
        started = true;
        // Clears the focus so that only the HTML page's show handler can give the view focus; the
        // click then opens chapter A during the warm-up.
        if (QWidget* focus = m_form->focusWidget()) focus->clearFocus();
        MenuButtons[0]->click();
        // Asked after the warm-up's own wait, this one ends after it.
        m_form->FHTMLView->WhenPageDrawn(m_form.get(), [&] { warmUpOver = true; }, testing_support::GenerousWaitMs);
    });

    // All three must happen: the warm-up began, the page loaded, and the later wait ended, so the
    // warm-up's end has passed.
    ASSERT_TRUE(WaitFor([&] { return started && loaded && warmUpOver; }));
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsHTML);
    EXPECT_TRUE(m_form->tsHTML->isVisible());
    // The HTML page fills the whole page area.
    EXPECT_EQ(m_form->tsHTML->geometry(), m_form->Pages->rect());
    QWidget* focus = m_form->focusWidget();
    EXPECT_TRUE(focus == m_form->FHTMLView || m_form->FHTMLView->isAncestorOf(focus));
}

// B requires chapter A, which is not passed, so clicking it shows an information box and opens
// nothing.
TEST_F(MainFormTest, LockedChapterExplainsItselfAndStaysOnTheMenu)
{
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm") + InfoChapter("B", 2, "1", "b.htm"));
    MenuButtons[1]->click();

    ASSERT_EQ(m_boxes.boxes().size(), 1);
    const platform::BoxRequest& box = m_boxes.boxes().first();
    EXPECT_EQ(box.text, QStringLiteral("К разделам, помеченным серым цветом, нельзя перейти без прохождения "
                                       "предыдущих разделов."));
    EXPECT_EQ(box.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Information);
    EXPECT_EQ(box.owner, m_form.get());
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
    // CurrentIndex -1 means no chapter was made current.
    EXPECT_EQ(LabWork->CurrentIndex, -1);
}

// The chapter's document does not exist. The error box names it in the form ".\missing.htm", and
// the menu stays shown, although CurrentIndex has already moved to 0.
TEST_F(MainFormTest, PageThatCannotBeBuiltLeavesTheMenuShown)
{
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "missing.htm"));
    MenuButtons[0]->click();

    ASSERT_EQ(m_boxes.boxes().size(), 1);
    EXPECT_EQ(m_boxes.boxes().first().kind, platform::BoxKind::ErrorBox);
    EXPECT_EQ(m_boxes.boxes().first().text, QStringLiteral("Cannot open file .\\missing.htm."));
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
    EXPECT_EQ(LabWork->CurrentIndex, 0);
}

TEST_F(MainFormTest, ReadInformationPageIsPassedAndLeadsBackToTheMenu)
{
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm") + InfoChapter("B", 2, "1", "b.htm"));
    m_start.writeAnsi("lab/a.htm", "<html><body><p>Лазерный диод</p></body></html>");
    bool loaded = false;
    QObject::connect(m_form->FHTMLView, &platform::THTMLViewer::PageLoaded, [&](bool ok) { loaded = ok; });
    MenuButtons[0]->click();

    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsHTML);
    EXPECT_EQ(m_form->lbInfoTitle->text(), QStringLiteral("Глава A"));
    QWidget* focus = m_form->focusWidget();
    EXPECT_TRUE(focus == m_form->FHTMLView || m_form->FHTMLView->isAncestorOf(focus));
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    // Clicks, through JavaScript, the submit button of the page's form whose action is "?system",
    // as a reader ending the page would.
    m_form->FHTMLView->View()->page()->runJavaScript(
        QStringLiteral("document.querySelector('form[action=\"?system\"] input[type=submit]').click()"),
        QWebEngineScript::ApplicationWorld);

    // Submitting leads back to the menu, marks A passed, and so lights B's marker red.
    ASSERT_TRUE(WaitFor([&] { return m_form->Pages->currentWidget() == m_form->tsMenu; }));
    EXPECT_TRUE(LabWork->Chapters.Items(0)->Passed);
    EXPECT_EQ(MenuButtons[1]->Glyph().toImage(), GlyphImage("BUBBLE_RED"));
}

// A page whose renderer is killed (as the system's memory guard kills one
// that grew without end) or never finishes its work.
enum class RendererFailure { Killed, Hung };

// chapter indexes MenuButtons. shownName is what the box names: ".\a.htm" for an information page,
// the quiz's Title for a quiz.
struct FailedPageCase {
    const char* label;
    int chapter;
    RendererFailure how;
    const char* shownName;
};

void PrintTo(const FailedPageCase& c, std::ostream* os) { *os << c.label; }

class FailedPageTest : public MainFormTest, public ::testing::WithParamInterface<FailedPageCase> {};

TEST_P(FailedPageTest, LeadsBackToTheMenuWithABoxThatNamesThePage)
{
    const FailedPageCase& c = GetParam();
    // Three chapters, none locked: A, a one-question quiz, and B, so that button 2 can still be
    // opened after the failure.
    ShowLab(Header("Лаба", "") + InfoChapter("A", 1, "", "a.htm")
            + "[Q]\nType=Examination\nTitle=Тест по теории\nIdentifier=7\nQuestions=1\nHeading=Проверка\n"
            + InfoChapter("B", 2, "", "b.htm"));
    m_start.writeAnsi("lab/a.htm", "<html><body><p>Лазерный диод</p></body></html>");
    m_start.writeAnsi("lab/b.htm", "<html><body><p>Светодиод</p></body></html>");
    m_start.writeAnsi("lab/c007.q001.v.q", "<input name=q1 value=a>\n<!--END-->\nq1=a\n");
    bool loaded = false;
    QObject::connect(m_form->FHTMLView, &platform::THTMLViewer::PageLoaded, [&](bool ok) { loaded = ok; });
    MenuButtons[c.chapter]->click();
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    QWebEnginePage* page = m_form->FHTMLView->View()->page();
    // The renderer's process id is kept, to show later that the next page runs in a different
    // process.
    const qint64 failed = page->renderProcessPid();
    // Killed sends SIGKILL to the renderer; Hung starts an endless script that keeps the renderer
    // from ever answering.
    if (c.how == RendererFailure::Killed) ::kill(pid_t(failed), SIGKILL);
    else
        page->runJavaScript(QStringLiteral("for (;;) {}"), QWebEngineScript::ApplicationWorld);

    // A hang is noticed only after the page watch's stuck limit, so the wait is that limit plus 30
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.boxes().isEmpty(); }, platform::TPageWatch::StuckLimitMs + 30000));
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    const platform::BoxRequest& box = m_boxes.boxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Ошибка показа страницы \"%1\": страница перестала отвечать или завершилась "
                                       "с ошибкой. Раздел не пройден.")
                            .arg(QString::fromUtf8(c.shownName)));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.kind, platform::BoxKind::MessageBox);
    EXPECT_EQ(box.owner, m_form.get());
    // A page that failed is never counted as passed.
    EXPECT_FALSE(LabWork->Chapters.Items(c.chapter)->Passed);

    // The next page shows in a renderer of its own.
    loaded = false;
    MenuButtons[2]->click();
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    // A different renderer process means the failed one was not reused.
    EXPECT_NE(m_form->FHTMLView->View()->page()->renderProcessPid(), failed);
    EXPECT_TRUE(testing_support::RunInView(m_form->FHTMLView->View(), "document.body.textContent")
                    .toString()
                    .contains(QStringLiteral("Светодиод")));
    // Opening B raised no further box.
    EXPECT_EQ(m_boxes.boxes().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FailedPageTest,
    ::testing::Values(FailedPageCase{"InformationPageKilled", 0, RendererFailure::Killed, ".\\a.htm"},
                      FailedPageCase{"InformationPageHung", 0, RendererFailure::Hung, ".\\a.htm"},
                      FailedPageCase{"QuizKilled", 1, RendererFailure::Killed, "Тест по теории"}),
    [](const ::testing::TestParamInfo<FailedPageCase>& info) { return std::string(info.param.label); });

// Starts a two-question quiz with identifier 7 and opens it, so every test begins on the quiz page
// with the results dialog created.
class QuizNavigationTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ShowLab(Header("Лаба", "") +
                "[Q]\nType=Examination\nTitle=Тест\nIdentifier=7\nQuestions=2\nHeading=Проверка\n");
        m_start.writeAnsi("lab/c007.q001.v.q", "<input name=q1 value=a>\n<!--END-->\nq1=a\n");
        m_start.writeAnsi("lab/c007.q002.v.q", "<input name=q2 value=b>\n<!--END-->\nq2=b\n");
        // ResultsDlg is a global owned by the form; TearDown clears it before the form and the
        // dialog go.
        ResultsDlg = new TResultsDlg(m_form.get());
        MenuButtons[0]->click();
        ASSERT_EQ(m_form->Pages->currentWidget(), m_form->tsHTML);
        // Chapter 0 is the Examination chapter, so the static cast matches its type.
        m_quiz = static_cast<TTaskChapter*>(LabWork->Chapters.Items(0));
    }
    void TearDown() override
    {
        ResultsDlg = nullptr;
        MainFormTest::TearDown();
    }
    // Submits the quiz and records what the results dialog showed, if it opened.
    void Submit(const QString& action, const QStringList& results)
    {
        // Fires inside the results dialog's loop if the submit opens it, records its three counts
        // and closes it; if no dialog is visible, nothing is recorded.
        QTimer::singleShot(0, [this] {
            if (!ResultsDlg->isVisible()) return;
            m_shown = {ResultsDlg->lbTotal->text(), ResultsDlg->lbRight->text(), ResultsDlg->lbWrong->text()};
            ResultsDlg->bbClose->click();
        });
        // The arguments are the action, two empty strings, the method and the answers as
        // name=value pairs.
        m_form->ViewFormSubmit(action, QString(), QString(), QStringLiteral("post"), results);
        // Runs a timer that no dialog loop consumed now, so it cannot fire during a later Submit.
        QCoreApplication::processEvents();
    }

    TTaskChapter* m_quiz = nullptr;
    QStringList m_shown;
};

TEST_F(QuizNavigationTest, HandedInQuizShowsTheResultsAndIsPassed)
{
    // The key is q1=a and q2=b. "q2=c" is wrong, so the one right answer must be "q1=A", which
    // matches despite its case: total 2, right 1, wrong 1.
    Submit(QStringLiteral(":quest"), {"q1=A", "q2=c"});
    EXPECT_EQ(m_shown, QStringList({"2", "1", "1"}));
    EXPECT_TRUE(m_quiz->Passed);
    EXPECT_EQ(m_quiz->Attempt, 1);
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
}

TEST_F(QuizNavigationTest, OtherActionsReturnWithoutCounting)
{
    // ":Quest" differs from ":quest" only in case, yet counts no attempt, like ":return". Each
    // round reopens the quiz for the next action.
    for (const char* action : {":return", ":Quest"}) {
        SCOPED_TRACE(action);
        Submit(QString::fromUtf8(action), {"q1=a", "q2=b"});
        EXPECT_TRUE(m_shown.isEmpty());
        EXPECT_FALSE(m_quiz->Passed);
        EXPECT_EQ(m_quiz->Attempt, 0);
        EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
        MenuButtons[0]->click();
    }
}

// An Experiment chapter with identifier 3 that links to the given identifier, followed by G
// (identifier 4), which requires chapter 3 and so starts locked.
QString ExperimentLab(int linked)
{
    return Header("Лаба", "") + QStringLiteral("[E]\nType=Experiment\nTitle=Опыт\nIdentifier=3\nSchemaFile=s.ini\n"
                                               "LinkedChapter=%1\n")
                                    .arg(linked) +
           InfoChapter("G", 4, "3", "g.htm");
}

TEST_F(MainFormTest, InstructionsOfAnExperimentLeadBackToItsWorkbench)
{
    m_start.writeAnsi("lab/s.ini", "[SchemaHeader]\nTitle=Схема с лазером\nImageFile=p.png\n");
    m_start.writeAnsi("lab/g.htm", "<html><body>Указания</body></html>");
    ShowLab(ExperimentLab(4));
    MenuButtons[0]->click();
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsLab);
    EXPECT_EQ(m_form->lbLabTitle->text(), QStringLiteral("Схема с лазером"));

    // ReturnIndex 0 records the experiment the instructions were opened from.
    m_form->btInfo->click();  // opens the linked chapter although it is locked
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsHTML);
    EXPECT_EQ(LabWork->CurrentIndex, 1);
    EXPECT_EQ(LabWork->ReturnIndex, 0);

    // The system submit returns to the workbench rather than to the menu, passes G, and clears
    // ReturnIndex.
    m_form->ViewFormSubmit(QStringLiteral("?system"), {}, {}, {}, {});
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsLab);
    EXPECT_EQ(LabWork->CurrentIndex, 0);
    EXPECT_EQ(LabWork->ReturnIndex, -1);
    EXPECT_TRUE(LabWork->Chapters.Items(1)->Passed);

    m_form->btStop->click();
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsMenu);
}

// Identifier 9 matches no chapter, so the info button keeps the workbench and changes no index.
TEST_F(MainFormTest, InstructionsThatNoChapterBearsLeaveTheWorkbench)
{
    ShowLab(ExperimentLab(9));
    MenuButtons[0]->click();
    m_form->btInfo->click();
    EXPECT_EQ(m_form->Pages->currentWidget(), m_form->tsLab);
    EXPECT_EQ(LabWork->CurrentIndex, 0);
    EXPECT_EQ(LabWork->ReturnIndex, -1);
}

// The exit button is last in the menu and closes the window.
TEST_F(MainFormTest, ExitButtonClosesTheWindow)
{
    ShowLab(Lab(1));
    MenuButtons.last()->click();
    EXPECT_FALSE(m_form->isVisible());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the bundled demo lab

QString DemoLabFolder() { return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../examples/demo-lab"; }

// The demo lab is found through the path of this source file, so the test does not depend on the
// current directory.
TEST_F(MainFormTest, DemoLabLoadsAndEveryPageBuilds)
{
    TMainForm& form = Start({DemoLabFolder() + "/labwork.lbw"});
    ASSERT_TRUE(form.StartedUp());
    form.show();
    ASSERT_EQ(LabWork->Chapters.Count(), 4);
    // Only the first chapter starts available; the other three start grey.
    EXPECT_EQ(MenuButtons[0]->Glyph().toImage(), GlyphImage("BUBBLE_RED"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(MenuButtons[i]->Glyph().toImage(), GlyphImage("BUBBLE_GRY"));

    // Chapter 2 must be the experiment; dynamic_cast yields null for any other chapter type, and
    // the ASSERT stops the test there.
    auto* experiment = dynamic_cast<TExperimentChapter*>(LabWork->Chapters.Items(2));
    ASSERT_NE(experiment, nullptr);
    EXPECT_EQ(experiment->Variants.Count(), 3);
    EXPECT_EQ(experiment->Devices.Count(), 8);
    EXPECT_EQ(experiment->CurrentVariant, QStringLiteral("__I20"));

    // Marking every chapter passed unlocks them all, so each click below builds its page instead
    // of raising the locked box.
    for (int i = 0; i < 4; ++i) LabWork->Chapters.Items(i)->Passed = true;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Returns to the menu before each click, so every chapter is opened the way a student
        // opens it.
        m_form->ShowPage(m_form->tsMenu);
        MenuButtons[i]->click();
        EXPECT_NE(m_form->Pages->currentWidget(), m_form->tsMenu);
    }
    // No page of the demo lab raised any box while it was built.
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

}  // namespace
