// Lab packages made on Russian Windows open unchanged: member names stored in
// the DOS code page inside folders written with backslashes, and file names
// in the lab files and pages written in another letter case than the files.
// Each such package must show what the package with exact names shows.

#include "htmlview.h"
#include "labfiles.h"
#include "random.h"
#include "testfiles.h"
#include "zipfiles.h"
#include "uLabWork.h"
#include "uMenuForm.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringEncoder>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>


using testing_support::Ansi;
using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The lab as its files name it; `stored` gives each file's member name in
// the package made on Windows.
struct LabFile {
    // The name under which the lab description, the schema and the pages refer to the file.
    QString exactName;
    // The member name in the Windows package. It differs from exactName in letter case and may sit
    // in folders written with backslashes, e.g. "ЛАБ\\страницы\\теория.htm" for "Теория.HTM".
    QString storedName;
    QByteArray data;
};

QList<LabFile> LabFiles()
{
    // Every file name here is spelled in a case that differs from the Windows member name, so the
    // lab opens only if lookups ignore case.
    const QString lab = QStringLiteral(
        "[Header]\nTitle=Лаборатория\n"
        "[Theory]\nType=Information\nTitle=Теория\nIdentifier=1\nDocument=Теория.HTM\n"
        "[Quiz]\nType=Examination\nTitle=Тест\nIdentifier=1\nQuestions=1\nHeading=Допуск\n"
        "[Bench]\nType=Experiment\nTitle=Стенд\nIdentifier=3\nSchemaFile=SCHEMA.INI\n");
    // The scheme picture is named twice, as SCHEME.PNG and Scheme.png, and both spellings must
    // reach the one member scheme.png. The Meter and Current sections are the two devices that the
    // baseline test expects.
    const QString schema = QStringLiteral(
        "[SchemaHeader]\nImageFile=SCHEME.PNG\nTitle=Схема стенда\nStartFrom=__Base\n"
        "[__Base]\nTitle=Основной\nImageFile=Scheme.png\nMeter=1\n"
        "[Meter]\nClass=Measurement\nTitle=Ваттметр\n[Current]\nClass=Passive\nAjustable=1\nValue=5\nMax=10\n");
    return {
        {QStringLiteral("labwork.lbw"), QStringLiteral("ЛАБ\\labwork.lbw"), Ansi(lab)},
        {QStringLiteral("Теория.HTM"), QStringLiteral("ЛАБ\\страницы\\теория.htm"),
         Ansi(QStringLiteral("<html><body><h1>Лазеры</h1><img id=\"pic\" src=\"РИС.PNG\"></body></html>"))},
        {QStringLiteral("РИС.PNG"), QStringLiteral("ЛАБ\\рис.png"), Png(6, 4)},
        {QStringLiteral("c001.q001.vA.q"), QStringLiteral("ЛАБ\\C001.Q001.VA.Q"),
         Ansi(QStringLiteral("<p>Что такое РОС-лазер?</p><input name=\"q1\" value=\"а\">\n<!--END-->\nq1=а"))},
        {QStringLiteral("SCHEMA.INI"), QStringLiteral("ЛАБ\\schema.ini"), Ansi(schema)},
        {QStringLiteral("SCHEME.PNG"), QStringLiteral("ЛАБ\\scheme.png"), Png(30, 20)},
    };
}

// The package: member names as Russian Windows tools store them (the DOS
// code page, the UTF-8 flag clear) or the exact names in UTF-8 with the flag.
void WritePackage(const QString& path, bool madeOnWindows)
{
    QList<testing_support::ZipMember> members;
    for (const LabFile& file : LabFiles()) {
        // The Windows members are encoded in IBM866 without the UTF-8 flag. The exact members
        // carry ZIP_FL_ENC_UTF_8, so the unpacker is told how to decode them.
        if (madeOnWindows) members.append({QStringEncoder("IBM866").encode(file.storedName), file.data});
        else members.append({file.exactName.toUtf8(), file.data, ZIP_FL_ENC_UTF_8});
    }
    testing_support::WriteZip(path, members);
}

// What the student gets to see of a lab.
struct Shown {
    QStringList menu;
    QByteArray theoryPage;
    QByteArray quizPage;
    QString schemaTitle;
    // The defaults are what a failed start-up returns. They differ from the baseline's asserted
    // values, so a failed Windows run cannot compare equal.
    int devices = 0;
    bool pictureFound = false;
    // -1 means the page picture was never measured, and 0 means it loaded broken.
    int pagePictureWidth = -1;

    bool operator==(const Shown& o) const
    {
        // Every field is compared, so any one difference makes the Windows package fail.
        return menu == o.menu && theoryPage == o.theoryPage && quizPage == o.quizPage &&
               schemaTitle == o.schemaTitle && devices == o.devices && pictureFound == o.pictureFound &&
               pagePictureWidth == o.pagePictureWidth;
    }
};

// Lets gtest print a Shown on failure. Pages are printed as byte counts, not as their contents.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << s.menu.join(u',').toStdString() << " | theory " << s.theoryPage.size() << " bytes | quiz "
        << s.quizPage.size() << " bytes | " << s.schemaTitle.toStdString() << " | " << s.devices << " devices | "
        << (s.pictureFound ? "picture found" : "no picture") << " | picture in page " << s.pagePictureWidth << " px";
}

class WindowsPackageTest : public ::testing::Test {
protected:
    // The form is a local, so its destructor ends the run before the next Open starts another in
    // the same process.
    Shown Open(bool madeOnWindows)
    {
        const QString package = m_start.file(madeOnWindows ? QStringLiteral("windows.lwz") : QStringLiteral("exact.lwz"));
        WritePackage(package, madeOnWindows);
        TMainForm form({package});
        EXPECT_TRUE(form.StartedUp());
        if (!form.StartedUp()) return {};
        form.show();

        Shown shown;
        for (int i = 0; i < LabWork->Chapters.Count(); ++i) shown.menu.append(LabWork->Chapters.Items(i)->Title);
        LabWork->Chapters.Items(0)->GetHTML(shown.theoryPage);
        // The same seed before each quiz page lets the two packages' quiz pages be compared byte
        // for byte.
        platform::LabRandom().Seed(7);
        LabWork->Chapters.Items(1)->GetHTML(shown.quizPage);
        // The cast relies on the third chapter being the [Bench] section with Type=Experiment.
        const auto* bench = static_cast<TExperimentChapter*>(LabWork->Chapters.Items(2));
        shown.schemaTitle = bench->SchemaTitle;
        shown.devices = bench->Devices.Count();
        // Checks that the schema's image name resolves to an existing file in the lab folder.
        shown.pictureFound = QFileInfo(platform::LabFilePath(bench->ImageFile)).isFile();

        bool loaded = false;
        // The connection is made before the click, so a load that finishes quickly is not missed.
        // The success flag is ignored because only the arrival of the page matters here.
        QObject::connect(form.FHTMLView, &platform::THTMLViewer::PageLoaded, [&](bool) { loaded = true; });
        form.ButtonClick(MenuButtons[0]);
        EXPECT_TRUE(WaitFor([&] { return loaded; }));
        // The picture arrives after the page itself, or fails to.
        EXPECT_TRUE(WaitFor([&] { return pictureWidth(form) >= 0; }));
        // By now the picture has either loaded, giving its natural width, or failed, giving 0.
        shown.pagePictureWidth = pictureWidth(form);
        return shown;
    }

    // Runs in the application world, so scripts on the page cannot interfere. The result is -1
    // while the picture is still loading or when there is no element with id pic. A broken picture
    // is complete with naturalWidth 0, which ends the caller's wait.
    static int pictureWidth(TMainForm& form)
    {
        int width = -1;
        bool done = false;
        form.FHTMLView->View()->page()->runJavaScript(
            QStringLiteral("(function () { const pic = document.getElementById('pic');"
                           " return pic && pic.complete ? pic.naturalWidth : -1; })()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                width = v.toInt();
                done = true;
            });
        // The wait's result is ignored. If the callback never arrives, width stays -1.
        WaitFor([&] { return done; });
        return width;
    }

    RuntimeFolder m_runtime;
    TempDir m_start;
    // Members are initialised in declaration order, so m_start exists before the current directory
    // moves into it.
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
};

TEST_F(WindowsPackageTest, ShowsWhatThePackageWithExactNamesShows)
{
    // The exact package is the baseline. The asserts stop the test if the baseline itself is
    // wrong, because equality with a broken baseline would prove nothing.
    const Shown exact = Open(false);
    ASSERT_EQ(exact.menu, (QStringList{"Теория", "Тест", "Стенд"}));
    ASSERT_TRUE(exact.theoryPage.contains(Ansi(QStringLiteral("<h1>Лазеры</h1>"))));
    ASSERT_TRUE(exact.quizPage.contains(Ansi(QStringLiteral("Что такое РОС-лазер?"))));
    ASSERT_EQ(exact.devices, 2);
    ASSERT_EQ(exact.pagePictureWidth, 6);
    ASSERT_TRUE(exact.pictureFound);

    const Shown windows = Open(true);
    EXPECT_EQ(windows, exact);
    // gtest evaluates the streamed message only on failure, so first() is called only when the
    // list is not empty.
    EXPECT_TRUE(m_boxes.boxes().isEmpty()) << m_boxes.boxes().first().text.toStdString();
}

TEST_F(WindowsPackageTest, DosNamesLandDecodedAndFlat)
{
    const QString package = m_start.file(QStringLiteral("windows.lwz"));
    WritePackage(package, true);
    TMainForm form({package});
    ASSERT_TRUE(form.StartedUp());
    const QString folder = form.LabFolder();
    // Members land decoded from IBM866 directly in the lab folder. Their backslash folders are
    // dropped, but their stored letter case is kept.
    EXPECT_TRUE(form.FExtractedFiles.contains(folder + QStringLiteral("/теория.htm")));
    EXPECT_TRUE(form.FExtractedFiles.contains(folder + QStringLiteral("/C001.Q001.VA.Q")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/рис.png")));
}

// Unpacked on Windows, of two members whose names differ in letter case only
// the later replaces the earlier, and a name in any case finds it.
TEST_F(WindowsPackageTest, OfMembersWhoseNamesDifferInCaseOnlyTheLaterIsFoundAndNothingStays)
{
    // Neither document name matches the case of any member, so each chapter must find its file
    // without regard to case.
    const QString lab = QStringLiteral(
        "[Header]\nTitle=Лаба\n"
        "[Latin]\nType=Information\nTitle=Страница\nIdentifier=1\nDocument=PAGE.HTM\n"
        "[Cyrillic]\nType=Information\nTitle=Схема\nIdentifier=2\nDocument=схема.htm\n");
    const QString package = m_start.file(QStringLiteral("twins.lwz"));
    // Two pairs of twins. The Latin pair differs in case, and the later one sits in a folder that
    // is dropped. The Cyrillic pair differs in case and also in encoding, IBM866 without the flag
    // against UTF-8 with it.
    testing_support::WriteZip(
        package, {{"labwork.lbw", Ansi(lab)},
                  {"page.htm", Ansi(QStringLiteral("<p>Раньше</p>"))},
                  {"docs/Page.htm", Ansi(QStringLiteral("<p>Позже</p>"))},
                  {QStringEncoder("IBM866").encode(QStringLiteral("СХЕМА.HTM")), Ansi(QStringLiteral("<p>Раньше</p>"))},
                  {QStringLiteral("Схема.htm").toUtf8(), Ansi(QStringLiteral("<p>Позже</p>")), ZIP_FL_ENC_UTF_8}});
    auto form = std::make_unique<TMainForm>(QStringList{package});
    ASSERT_TRUE(form->StartedUp());
    const QString folder = form->LabFolder();
    // Only the later twins remain, under their own names. The name order puts "Page.htm" before
    // "labwork.lbw" because capitals sort before small letters.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"Page.htm", "labwork.lbw", "Схема.htm"}));
    // There is one entry per member, in package order. Each twin is recorded under the path it
    // finally occupies, so each later name appears twice.
    EXPECT_EQ(form->FExtractedFiles, (QStringList{folder + "/labwork.lbw", folder + "/Page.htm", folder + "/Page.htm",
                                                  folder + QStringLiteral("/Схема.htm"),
                                                  folder + QStringLiteral("/Схема.htm")}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QByteArray page;
        LabWork->Chapters.Items(i)->GetHTML(page);
        EXPECT_TRUE(page.contains(Ansi(QStringLiteral("<p>Позже</p>"))));
        EXPECT_FALSE(page.contains(Ansi(QStringLiteral("Раньше"))));
    }

    // The duplicate entries in the list must not keep the clean-up from removing the lab folder
    // and leaving the unpack folder empty.
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(m_runtime.path() + QStringLiteral("/dovratmp")).isEmpty());
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

// The lab description under the names that Windows tools give it, 8.3
// capitals among them; of members whose names differ in case only the later
// is the description, as unpacked on Windows.
struct DescriptionCase {
    const char* label;
    // Each member gets a description with its own title, so the lab's title shows which twin was
    // read.
    QList<std::pair<QByteArray, QString>> members;  // stored name and title
    QString title;                                  // the lab's title afterwards
    QString file;                                   // the name that it is unpacked under
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.label; }

// Reuses the fixture's runtime folder, start folder and box recorder for each case.
class DescriptionNameTest : public WindowsPackageTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(DescriptionNameTest, DescriptionIsFoundWithoutRegardToCaseAndTheLaterTwinIsRead)
{
    const DescriptionCase& c = GetParam();
    QList<testing_support::ZipMember> members;
    for (const auto& [name, title] : c.members)
        members.append({name, Ansi(QStringLiteral("[Header]\nTitle=%1\n[Page]\nType=Information\nTitle=Страница\n").arg(title))});
    const QString package = m_start.file(QStringLiteral("windows.lwz"));
    testing_support::WriteZip(package, members);

    auto form = std::make_unique<TMainForm>(QStringList{package});
    ASSERT_TRUE(form->StartedUp());
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
    EXPECT_EQ(LabWork->Title, c.title);
    EXPECT_EQ(LabWork->Chapters.Count(), 1);
    const QString folder = form->LabFolder();
    // However many twins the package has, exactly one file is left, under the later member's name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{c.file});
    // Every member's entry names that same single path.
    EXPECT_EQ(form->FExtractedFiles, QStringList(c.members.size(), folder + u'/' + c.file));

    form.reset();
    EXPECT_TRUE(QDir(m_runtime.path() + QStringLiteral("/dovratmp")).isEmpty());
}

// The cases cover an 8.3 name in capitals, a mixed-case name inside a dropped folder, and twins in
// either order of case. The last case's later twin is also inside a folder.
INSTANTIATE_TEST_SUITE_P(
    Packages, DescriptionNameTest,
    ::testing::Values(
        DescriptionCase{"EightDotThreeCapitals", {{"LABWORK.LBW", "Заглавными"}}, "Заглавными", "LABWORK.LBW"},
        DescriptionCase{"MixedCaseInAFolder", {{"LAB\\Labwork.Lbw", "Смешанно"}}, "Смешанно", "Labwork.Lbw"},
        DescriptionCase{"LaterTwinInCapitals",
                        {{"labwork.lbw", "Раньше"}, {"LABWORK.LBW", "Позже"}},
                        "Позже",
                        "LABWORK.LBW"},
        DescriptionCase{"LaterTwinInSmallLetters",
                        {{"LABWORK.LBW", "Раньше"}, {"docs/labwork.lbw", "Позже"}},
                        "Позже",
                        "labwork.lbw"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
