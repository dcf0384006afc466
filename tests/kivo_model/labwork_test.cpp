/*
 * Tests how TLabWork reads a lab description file into its chapter list and answers questions
 * about that list. Each test writes the file text into a temporary folder through the fixture's
 * load helper, which constructs a TLabWork from that file. The tests then check the header fields,
 * which sections become chapters and of which class, the per-kind keys and their defaults, and how
 * Identifier and RequiredChapters are parsed. The prerequisite tests set Passed flags on loaded
 * chapters and query IsAccessible, SelectByIdentifier and SetCurrent. They rely on chapter indexes
 * following the order of the sections in the file.
 */
#include "errors.h"
#include "testfiles.h"
#include "uLabWork.h"

#include <QDir>
#include <gtest/gtest.h>

using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

class LabWorkTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before here is built from its path and
    // makes it the current directory. here is destroyed before dir.
    LabWorkTest() : here(dir.path()) {}

    // Every call writes the same name, labwork.lbw, so a second load in one test overwrites the
    // file an earlier load read.
    std::unique_ptr<TLabWork> load(const QString& text)
    {
        dir.writeAnsi(QStringLiteral("labwork.lbw"), text);
        return std::make_unique<TLabWork>(dir.file(QStringLiteral("labwork.lbw")));
    }

    // Gathers each chapter's Section name in list order, giving one value to compare with the
    // sections expected from the file.
    static QStringList sections(const TLabWork& lab)
    {
        QStringList out;
        for (int i = 0; i < lab.Chapters.Count(); ++i) out.append(lab.Chapters.Items(i)->Section);
        return out;
    }

    TempDir dir;
    CurrentDir here;
};

TEST_F(LabWorkTest, ChaptersAreTheSectionsOfKnownTypesInFileOrder)
{
    // Only A, D and E become chapters. B's Type differs from Information only in case, and C has
    // no Type, so both are left out.
    const auto lab = load(QStringLiteral(
        "[Header]\nTitle=Источники излучения\nAuthor=Кафедра ЛС\nDescription=Лабораторная работа\n"
        "[A]\nType=Information\n[B]\nType=information\n[C]\nTitle=no type\n[D]\nType=Experiment\n"
        "[E]\nType=Examination\n"));
    EXPECT_EQ(sections(*lab), (QStringList{"A", "D", "E"}));
    // The chapter class follows Type: Information builds TInfoChapter, Experiment builds
    // TExperimentChapter and Examination builds TTaskChapter.
    EXPECT_NE(dynamic_cast<TInfoChapter*>(lab->Chapters.Items(0)), nullptr);
    EXPECT_NE(dynamic_cast<TExperimentChapter*>(lab->Chapters.Items(1)), nullptr);
    EXPECT_NE(dynamic_cast<TTaskChapter*>(lab->Chapters.Items(2)), nullptr);
    EXPECT_EQ(lab->Title, QStringLiteral("Источники излучения"));
    EXPECT_EQ(lab->Author, QStringLiteral("Кафедра ЛС"));
    EXPECT_EQ(lab->Description, QStringLiteral("Лабораторная работа"));
    // A freshly loaded lab has no chapter selected. Both indexes start at -1, and CurrentChapter
    // returns null for that index.
    EXPECT_EQ(lab->CurrentIndex, -1);
    EXPECT_EQ(lab->ReturnIndex, -1);
    EXPECT_EQ(lab->CurrentChapter(), nullptr);
}

TEST_F(LabWorkTest, HeaderFoundWithoutRegardToCaseAnywhereOnce)
{
    // The header section is written in capitals and comes after chapter A, yet its Title still
    // reaches the lab.
    const auto lab = load(QStringLiteral(
        "[A]\nType=Information\n[HEADER]\nTitle=Заглавие\n[header]\nType=Information\nTitle=Второй\n"));
    EXPECT_EQ(lab->Title, QStringLiteral("Заглавие"));
    // Only the first header is taken out; a later one is a chapter section
    // (whose keys the reader finds in the first section of that name).
    EXPECT_EQ(sections(*lab), (QStringList{"A"}));
}

TEST_F(LabWorkTest, NoHeaderGivesTheDefaults)
{
    // Without a header, the lab Title takes the error-marker text, while Author and Description
    // stay empty. A chapter with no Title key gets the same marker.
    const auto lab = load(QStringLiteral("[A]\nType=Information\n"));
    EXPECT_EQ(lab->Title, QStringLiteral("* Error reading chapter *"));
    EXPECT_EQ(lab->Author, QString());
    EXPECT_EQ(lab->Description, QString());
    EXPECT_EQ(lab->Chapters.Items(0)->Title, QStringLiteral("* Error reading chapter *"));
}

TEST_F(LabWorkTest, NoChapterSectionsGiveAnEmptyLab)
{
    // A section whose Type is none of the three kinds, and a file with no text at all, both give
    // an empty chapter list rather than an error.
    EXPECT_EQ(load(QStringLiteral("[Header]\nTitle=x\n[X]\nType=Other\n"))->Chapters.Count(), 0);
    EXPECT_EQ(load(QString())->Chapters.Count(), 0);
}

TEST_F(LabWorkTest, IdentifiersKeepTheirLowEightBits)
{
    // Identifier keeps only the low eight bits of the parsed number. 300 gives 300 − 256 = 44, -1
    // gives 255, and the 0x prefix reads hex, giving 65. Text that is not a number and a missing
    // key both give 0.
    const auto lab = load(QStringLiteral(
        "[A]\nType=Information\nIdentifier=300\n[B]\nType=Information\nIdentifier=-1\n"
        "[C]\nType=Information\nIdentifier=0x41\n[D]\nType=Information\nIdentifier=abc\n[E]\nType=Information\n"));
    const int expected[] = {44, 255, 65, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lab->Chapters.Items(i)->Identifier, expected[i]) << i;
}

TEST_F(LabWorkTest, RequiredChaptersList)
{
    // Each case becomes one Examination section named after its own value, so the chapters come
    // back in case order and can be compared index by index.
    const struct {
        const char* value;
        QByteArray list;
    } cases[] = {
        {"2, 3", QByteArray("\x02\x03")}, {"2 ,3", QByteArray("\x03")}, {"1,,2", QByteArray("\x01\x02")},
        {"2,", QByteArray("\x02")},       {"258", QByteArray("\x02")},  {"abc,def", QByteArray()},
        {"0", QByteArray("\0", 1)},       {"5,5", QByteArray("\x05\x05")}, {"$10", QByteArray("\x10")},
        {"-$10", QByteArray()},
    };
    // RequiredChapters is read as comma-separated numbers, each cut to its low byte, so "258"
    // gives 2. A $ prefix reads hex, empty items are skipped and duplicates are kept. A blank
    // before a comma spoils that item, so "2 ,3" keeps only 3. A negative hex item or non-numeric
    // text yields nothing.
    QString text;
    for (const auto& c : cases)
        text += QStringLiteral("[%1]\nType=Examination\nRequiredChapters=%1\n").arg(QString::fromLatin1(c.value));
    const auto lab = load(text);
    ASSERT_EQ(lab->Chapters.Count(), int(std::size(cases)));
    for (int i = 0; i < lab->Chapters.Count(); ++i)
        EXPECT_EQ(lab->Chapters.Items(i)->RequiredChapters, cases[i].list) << cases[i].value;
}

TEST_F(LabWorkTest, PresentEmptyTitleStaysEmptyAndLongValuesAreCut)
{
    // A Title key that is present but empty stays empty instead of taking the default marker. A
    // 3000-character value is cut to 2047 characters.
    const auto lab = load(QStringLiteral("[A]\nType=Information\nTitle=\n[B]\nType=Information\nTitle=") +
                          QString(3000, u'я') + u'\n');
    EXPECT_EQ(lab->Chapters.Items(0)->Title, QString());
    EXPECT_EQ(lab->Chapters.Items(1)->Title, QString(2047, u'я'));
}

TEST_F(LabWorkTest, KindsReadTheirOwnKeysWithTheirDefaults)
{
    // Q0 and E0 set no keys, so they show each kind's defaults. LinkedChapter is cut to its low
    // byte, so 257 gives 1.
    const auto lab = load(QStringLiteral(
        "[I]\nType=Information\nDocument=Теория.htm\n[Q]\nType=Examination\nQuestions=5\nHeading=<b>Тест</b>\n"
        "Attempts=3\nMessageStyle=2\n[Q0]\nType=Examination\n[E]\nType=Experiment\nLinkedChapter=257\n[E0]\nType=Experiment\n"));
    const auto* info = static_cast<TInfoChapter*>(lab->Chapters.Items(0));
    EXPECT_EQ(info->Document, QStringLiteral("Теория.htm"));
    const auto* quiz = static_cast<TTaskChapter*>(lab->Chapters.Items(1));
    EXPECT_EQ(quiz->Questions, 5);
    EXPECT_EQ(quiz->Heading, QStringLiteral("<b>Тест</b>"));
    EXPECT_EQ(quiz->Attempts, 3);
    EXPECT_EQ(quiz->MessageStyle, 2);
    // Attempt and CorrectAnswers are not read from the file: they start at 0 and empty even when
    // the section sets Attempts.
    EXPECT_EQ(quiz->Attempt, 0);
    EXPECT_TRUE(quiz->CorrectAnswers.IsEmpty());
    const auto* quiz0 = static_cast<TTaskChapter*>(lab->Chapters.Items(2));
    EXPECT_EQ(quiz0->Questions, 0);
    EXPECT_EQ(quiz0->Heading, QStringLiteral("* Error reading chapter *"));
    EXPECT_EQ(quiz0->Attempts, -1);
    EXPECT_EQ(quiz0->MessageStyle, 0);
    EXPECT_EQ(static_cast<TExperimentChapter*>(lab->Chapters.Items(3))->LinkedChapter, 1);
    EXPECT_EQ(static_cast<TExperimentChapter*>(lab->Chapters.Items(4))->LinkedChapter, 0);
}

TEST_F(LabWorkTest, MissingDescriptionOrAFolderRaisesNotFound)
{
    // Both an absent name and a folder carrying the lab file's name are reported as file not
    // found. The message quotes the name after a ".\" prefix.
    for (const QString& name : {QStringLiteral("absent.lbw"), QStringLiteral("folder.lbw")}) {
        // The folder is created on each pass. On the second pass mkdir finds it already there, and
        // the first pass only needs a name that matches nothing.
        QDir(dir.path()).mkdir(QStringLiteral("folder.lbw"));
        try {
            TLabWork lab(name);
            FAIL() << "no error for " << name.toStdString();
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("TLabWork.Create: File not found (\".\\%1\").").arg(name));
        }
    }
}

TEST_F(LabWorkTest, RelativeNameResolvesAgainstTheCurrentDirectory)
{
    // writeAnsi creates the sub folder. The relative name is found because the fixture made dir
    // the current directory.
    dir.writeAnsi(QStringLiteral("sub/lab.lbw"), QStringLiteral("[Header]\nTitle=Вложенная\n"));
    EXPECT_EQ(TLabWork(QStringLiteral("sub/lab.lbw")).Title, QStringLiteral("Вложенная"));
}

// ---------------------------------------------------------------- the prerequisite rule

class PrerequisiteTest : public LabWorkTest {};

TEST_F(PrerequisiteTest, ListedIdentifiersMustAllBePassed)
{
    const auto lab = load(QStringLiteral(
        "[A]\nType=Information\nIdentifier=1\n[B]\nType=Information\nIdentifier=1\n"
        "[C]\nType=Examination\nIdentifier=2\nRequiredChapters=1\n[Free]\nType=Information\nIdentifier=3\n"
        "[Self]\nType=Information\nIdentifier=4\nRequiredChapters=4\n[Stranger]\nType=Information\nIdentifier=5\nRequiredChapters=99\n"));
    // Index 2 is C. It requires identifier 1, and neither chapter bearing that identifier has been
    // passed yet.
    EXPECT_FALSE(lab->IsAccessible(2));
    lab->Chapters.Items(1)->Passed = true;
    EXPECT_FALSE(lab->IsAccessible(2)) << "A bears identifier 1 too and is not passed";
    lab->Chapters.Items(0)->Passed = true;
    EXPECT_TRUE(lab->IsAccessible(2));
    EXPECT_TRUE(lab->IsAccessible(3));
    EXPECT_TRUE(lab->IsAccessible(4)) << "a chapter never blocks itself";
    EXPECT_TRUE(lab->IsAccessible(5)) << "an identifier that no chapter bears imposes nothing";
    // IsAccessible takes a chapter index. Indexes outside the list give false rather than raising.
    EXPECT_FALSE(lab->IsAccessible(-1));
    EXPECT_FALSE(lab->IsAccessible(6));
}

TEST_F(PrerequisiteTest, AnExperimentPrerequisiteLocksForTheWholeRun)
{
    // Q requires the identifier of the Experiment chapter E, which is not passed when loaded, so Q
    // is locked from the start.
    const auto lab = load(QStringLiteral(
        "[E]\nType=Experiment\nIdentifier=7\n[Q]\nType=Examination\nIdentifier=8\nRequiredChapters=7\n"));
    EXPECT_FALSE(lab->IsAccessible(1));
}

TEST_F(PrerequisiteTest, SelectionByIdentifierAndByIndex)
{
    const auto lab = load(QStringLiteral(
        "[A]\nType=Information\nIdentifier=1\n[B]\nType=Information\nIdentifier=5\n"
        "[C]\nType=Information\nIdentifier=2\n[D]\nType=Information\nIdentifier=5\n"));
    // Two chapters bear identifier 5, and selection lands on the later one, D at index 3, not B at
    // index 1.
    EXPECT_TRUE(lab->SelectByIdentifier(5));
    EXPECT_EQ(lab->CurrentIndex, 3);
    EXPECT_EQ(lab->CurrentChapter(), lab->Chapters.Items(3));
    // A failed selection, by an unknown identifier or by an index outside 0..3, returns false and
    // leaves CurrentIndex as it was.
    EXPECT_FALSE(lab->SelectByIdentifier(9));
    EXPECT_EQ(lab->CurrentIndex, 3);
    EXPECT_TRUE(lab->SetCurrent(0));
    EXPECT_EQ(lab->CurrentIndex, 0);
    EXPECT_FALSE(lab->SetCurrent(-1));
    EXPECT_FALSE(lab->SetCurrent(4));
    EXPECT_EQ(lab->CurrentIndex, 0);
}

TEST_F(LabWorkTest, ListIndexOutsideRaises)
{
    const auto lab = load(QStringLiteral("[A]\nType=Information\n"));
    // Items checks its index and raises EListError both for one past the end and for a negative
    // value.
    EXPECT_THROW(lab->Chapters.Items(1), platform::EListError);
    EXPECT_THROW(lab->Chapters.Items(-1), platform::EListError);
}

}  // namespace
