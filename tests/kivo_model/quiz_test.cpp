/*
 * Tests how TTaskChapter builds a quiz page from question files and marks submitted answers. The
 * fixture writes a one-section lab file with the question count and opens it with TIniFile; it
 * then constructs the chapter from that section. For each question, GetHTML looks in the current
 * directory for a range file or one of the variant files, named after the chapter identifier and
 * the question number. It writes the page head, each question's fragment followed by <hr>, and the
 * tail, and fills CorrectAnswers, which Check compares submissions against. The shared generator
 * is reseeded for every test, so tests can replay the variant picks with their own TRandom.
 */
#include "uClasses.h"
#include "uLocalization.h"

#include "codepage.h"
#include "errors.h"
#include "inifile.h"
#include "random.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testing_support::Ansi;
using testing_support::CurrentDir;
using testing_support::LocaleGuard;
using testing_support::TempDir;

namespace {

// Fixed seed for platform::LabRandom. Variant picks then repeat from run to run and can be
// predicted by a second generator seeded alike.
constexpr quint32 Seed = 20240917;

class QuizTest : public ::testing::Test {
protected:
    // Reseeding in the constructor starts every test at the same point of the shared generator,
    // whatever earlier tests drew from it.
    QuizTest() { platform::LabRandom().Seed(Seed); }

    // The question count is passed as text, so zero and negative counts can be written as well.
    // The TIniFile is kept in the fixture, and the chapter gets only a raw pointer to it.
    std::unique_ptr<TTaskChapter> chapter(const QString& questions, int identifier = 1)
    {
        dir.writeAnsi(QStringLiteral("labwork.lbw"),
                      QStringLiteral("[Quiz]\nType=Examination\nTitle=Тест\nHeading=Контроль <i>знаний</i>\n"
                                     "Identifier=%1\nQuestions=%2\n")
                          .arg(identifier)
                          .arg(questions));
        ini = std::make_unique<platform::TIniFile>(dir.file(QStringLiteral("labwork.lbw")));
        return std::make_unique<TTaskChapter>(QStringLiteral("Quiz"), ini.get());
    }

    // GetHTML fills the array it is given. Returning that array lets a test compare the whole page
    // in one expression.
    static QByteArray build(TTaskChapter& quiz)
    {
        QByteArray html;
        quiz.GetHTML(html);
        return html;
    }

    TempDir dir;
    // Declared after dir, so the folder exists before it becomes the current directory.
    CurrentDir here{dir.path()};
    std::unique_ptr<platform::TIniFile> ini;
};

// The page that the Part fixes: the head with the heading and the attempt
// number, the question fragments as given, the tail.
QByteArray expectedPage(int attempt, const QByteArray& questions)
{
    // The expected head comes from LoadResTextAnsi, with its %s and %d replaced by plain byte
    // replacement. The test therefore pins only the question part and the two substitutions.
    QByteArray head = LoadResTextAnsi(resQuizPageHead);
    head.replace("%s", Ansi(QStringLiteral("Контроль <i>знаний</i>")));
    head.replace("%d", QByteArray::number(attempt));
    return head + questions + LoadResTextAnsi(resQuizPageTail);
}

TEST_F(QuizTest, PageFromARangeFileAndAVariantFileByteForByte)
{
    // In a range file, the block before the first separator is left off the page. The second block
    // is the fragment, and the third holds the right-answer lines.
    dir.writeAnsi(QStringLiteral("c001.q001.range.q"),
                  QStringLiteral("a=RAND()\n<!--END-->\n<p>Что такое <b>мода</b>?</p>\n"
                                 "<input type=radio name=q1 value=a>\n<!--END-->\nq1=a\n"));
    // In a variant file, the first block is the fragment and the second holds the answers.
    dir.writeAnsi(QStringLiteral("c001.q002.vA.q"), QStringLiteral("<p>Слово:</p><input name=q2>\n<!--END-->\nq2=свет\n"));
    const auto quiz = chapter(QStringLiteral("2"));
    EXPECT_EQ(build(*quiz),
              expectedPage(1, Ansi(QStringLiteral("<p>Что такое <b>мода</b>?</p>\n<input type=radio name=q1 value=a>\n"
                                                  "<hr><p>Слово:</p><input name=q2>\n<hr>"))));
    // CorrectAnswers gathers the answer lines of all questions, in question order.
    EXPECT_EQ(quiz->CorrectAnswers.Lines(), (QStringList{"q1=a", QStringLiteral("q2=свет")}));
}

TEST_F(QuizTest, BlocksOfTheFileLayouts)
{
    const struct {
        const char* name;
        const char* file;
        QByteArray content;
        QByteArray fragment;
        QStringList answers;
    } cases[] = {
        {"range, LF line ends", "c001.q001.range.q", "x\n<!--END-->\nA\nB\n<!--END-->\nq=1\nq=2\n", "A\r\nB\r\n<hr>",
         {"q=1", "q=2"}},
        {"range, CR line ends", "c001.q001.range.q", "x\r<!--END-->\rA\rB\r<!--END-->\rq=1\rq=2\r", "A\r\nB\r\n<hr>",
         {"q=1", "q=2"}},
        {"range without a last break", "c001.q001.range.q", "<!--END-->\r\nA\r\n<!--END-->\r\nq=1", "A\r\n<hr>",
         {"q=1"}},
        {"range with an empty fragment", "c001.q001.range.q", "<!--END-->\r\n<!--END-->\r\nq=1\r\n", "<hr>", {"q=1"}},
        {"range ending at its second separator", "c001.q001.range.q", "<!--END-->\r\nA\r\n<!--END-->\r\n", "A\r\n<hr>",
         {}},
        {"look-alike separators are text", "c001.q001.vA.q", "<!--END--> \r\n<!--end-->\r\n<!--END-->\r\nq=1\r\n",
         "<!--END--> \r\n<!--end-->\r\n<hr>", {"q=1"}},
        {"answer lines as they stand", "c001.q001.vA.q", "A\r\n<!--END-->\r\n q=1 \r\n\r\n<!--END-->\r\nq=2\r\n",
         "A\r\n<hr>", {" q=1 ", "", "<!--END-->", "q=2"}},
        {"variant with an empty fragment", "c001.q001.v.q", "<!--END-->\r\nq=1\r\n", "<hr>", {"q=1"}},
    };
    for (const auto& c : cases) {
        TempDir caseDir;
        // Question files are searched in the current directory, so each case gets a folder of its
        // own while the lab file stays in the fixture's dir.
        CurrentDir inCase(caseDir.path());
        caseDir.writeBytes(QString::fromUtf8(c.file), c.content);
        const auto quiz = chapter(QStringLiteral("1"));
        EXPECT_EQ(build(*quiz), expectedPage(1, c.fragment)) << c.name;
        EXPECT_EQ(quiz->CorrectAnswers.Lines(), c.answers) << c.name;
    }
}

TEST_F(QuizTest, NoQuestionsGiveHeadAndTailAndMarkNothing)
{
    // Zero and negative counts both give a page of head and tail only. Check still counts as an
    // attempt and finds no right answers.
    for (const char* questions : {"0", "-3"}) {
        const auto quiz = chapter(QString::fromUtf8(questions));
        EXPECT_EQ(build(*quiz), expectedPage(1, QByteArray())) << questions;
        EXPECT_EQ(quiz->Check({QStringLiteral("q1=a")}), 0);
        EXPECT_EQ(quiz->Attempt, 1);
    }
}

TEST_F(QuizTest, RangeFileWinsOverVariantFiles)
{
    // When a question has both a range file and a variant file, only the range file is used.
    dir.writeAnsi(QStringLiteral("c001.q001.range.q"), QStringLiteral("<!--END-->\nrange\n<!--END-->\nq=r\n"));
    dir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("variant\n<!--END-->\nq=v\n"));
    const auto quiz = chapter(QStringLiteral("1"));
    EXPECT_EQ(build(*quiz), expectedPage(1, "range\r\n<hr>"));
    EXPECT_EQ(quiz->CorrectAnswers.Lines(), QStringList{"q=r"});
}

TEST_F(QuizTest, IdentifierZeroAndAnEmptyVariantText)
{
    // Identifier 0 gives the c000 prefix. The variant part of the name may be empty, so
    // c000.q001.v.q still matches.
    dir.writeAnsi(QStringLiteral("c000.q001.v.q"), QStringLiteral("zero\n<!--END-->\nq=0\n"));
    EXPECT_EQ(build(*chapter(QStringLiteral("1"), 0)), expectedPage(1, "zero\r\n<hr>"));
}

TEST_F(QuizTest, VariantIsPickedUniformlyAnewAtEveryBuild)
{
    const QStringList names{"c001.q001.vA.q", "c001.q001.vB.q", "c001.q001.vC.q"};
    // Each file's fragment and answer are its own name, so the page shows which variant was
    // picked.
    for (const QString& name : names) dir.writeAnsi(name, name + QStringLiteral("\n<!--END-->\nq=") + name + u'\n');
    const auto quiz = chapter(QStringLiteral("1"));
    // The test expects the chapter to draw exactly one Random(3) from the shared generator per
    // build. A generator with the same seed then gives the same sequence of picks.
    platform::TRandom expected;
    expected.Seed(Seed);
    QSet<QString> seen;
    for (int build = 0; build < 30; ++build) {
        const QString pick = names[expected.Random(3)];
        EXPECT_EQ(QuizTest::build(*quiz), expectedPage(1, pick.toLatin1() + "\r\n<hr>"));
        EXPECT_EQ(quiz->CorrectAnswers.Lines(), QStringList{QStringLiteral("q=") + pick});
        seen.insert(pick);
    }
    // Thirty builds with this seed reach all three variants, which shows the pick is drawn again
    // at each build.
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(QuizTest, QuestionFilesNamedInAnotherCaseAreFound)
{
    // Capitalised and mixed-case file names still match the names the chapter searches for.
    dir.writeAnsi(QStringLiteral("C001.Q001.VA.Q"), QStringLiteral("upper variant\n<!--END-->\nq=1\n"));
    dir.writeAnsi(QStringLiteral("C001.Q002.Range.Q"), QStringLiteral("<!--END-->\nupper range\n<!--END-->\nq=2\n"));
    const auto quiz = chapter(QStringLiteral("2"));
    EXPECT_EQ(build(*quiz), expectedPage(1, "upper variant\r\n<hr>upper range\r\n<hr>"));
    EXPECT_EQ(quiz->CorrectAnswers.Lines(), (QStringList{"q=1", "q=2"}));
}

TEST_F(QuizTest, BrokenQuestionsStopTheBuildWithTheirError)
{
    const struct {
        const char* name;
        const char* file;  // nothing written when empty
        QByteArray content;
        const char* message;
    } cases[] = {
        {"no question file", "", "", "List index out of bounds (0)"},
        {"range without separators", "c001.q002.range.q", "a\r\nb\r\nc\r\n", "List index out of bounds (3)"},
        {"range with one separator", "c001.q002.range.q", "a\r\n<!--END-->\r\nb\r\nc\r\n",
         "List index out of bounds (4)"},
        {"variant without separator", "c001.q002.vA.q", "a\r\nb", "List index out of bounds (2)"},
        {"empty variant file", "c001.q002.vA.q", "", "List index out of bounds (0)"},
        {"folder matching the mask", "c001.q002.vDir.q/inner", "x", "Cannot open file c001.q002.vDir.q"},
    };
    for (const auto& c : cases) {
        TempDir caseDir;
        CurrentDir inCase(caseDir.path());
        caseDir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("first\n<!--END-->\nq1=a\n"));
        // An empty file field writes nothing, so question 2 has no file at all.
        if (*c.file) caseDir.writeBytes(QString::fromUtf8(c.file), c.content);
        const auto quiz = chapter(QStringLiteral("2"));
        // html starts non-empty, so the test can show that a failed build empties it rather than
        // leaving the earlier text.
        QByteArray html = "earlier page";
        try {
            quiz->GetHTML(html);
            ADD_FAILURE() << "no error: " << c.name;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
            const bool isOpenError = dynamic_cast<const platform::EFOpenError*>(&e) != nullptr;
            EXPECT_EQ(isOpenError, QByteArray(c.message).startsWith("Cannot open")) << c.name;
        }
        EXPECT_TRUE(html.isEmpty()) << c.name;
        EXPECT_EQ(quiz->CorrectAnswers.Lines(), QStringList{"q1=a"}) << c.name;  // as the failed build left it
    }
}

TEST_F(QuizTest, QuestionFilesThatLeadOutsideTheLabFolderCannotBeOpened)
{
    // The target lies in a separate temporary folder and is reached only through a link placed in
    // the lab folder.
    TempDir outside;
    outside.writeAnsi(QStringLiteral("secret.q"), QStringLiteral("<!--END-->\nsecret\n<!--END-->\nq=s\n"));
    const struct {
        const char* name;
        const char* link;    // a link in the lab folder to the outside file
        const char* message;
    } cases[] = {
        {"range file", "c001.q002.range.q", "Cannot open file c001.q002.range.q"},
        {"range file in another case", "C001.Q002.RANGE.Q", "Cannot open file c001.q002.range.q"},
        {"variant file", "c001.q002.vA.q", "Cannot open file c001.q002.vA.q"},
    };
    for (const auto& c : cases) {
        TempDir caseDir;
        CurrentDir inCase(caseDir.path());
        caseDir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("first\n<!--END-->\nq1=a\n"));
        // A link leading out of the folder raises EFOpenError even though its target is a
        // well-formed range file. For the capitalised link, the message gives the lowercase name
        // the chapter searched for, not the name on disk.
        ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("secret.q")), caseDir.file(QString::fromUtf8(c.link))));
        const auto quiz = chapter(QStringLiteral("2"));
        QByteArray html;
        try {
            quiz->GetHTML(html);
            ADD_FAILURE() << "built: " << c.name;
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        EXPECT_TRUE(html.isEmpty()) << c.name;
    }

    // Links that stay inside the folder are read as their targets.
    dir.writeAnsi(QStringLiteral("files/one.q"), QStringLiteral("<!--END-->\ninside range\n<!--END-->\nq=1\n"));
    // one.q is linked through a relative target and two.q through an absolute path, so both forms
    // of link are tried.
    dir.writeAnsi(QStringLiteral("files/two.q"), QStringLiteral("inside variant\n<!--END-->\nq=2\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("files/one.q"), dir.file(QStringLiteral("c001.q001.range.q"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("files/two.q")), dir.file(QStringLiteral("c001.q002.vA.q"))));
    const auto quiz = chapter(QStringLiteral("2"));
    EXPECT_EQ(build(*quiz), expectedPage(1, "inside range\r\n<hr>inside variant\r\n<hr>"));
}

TEST_F(QuizTest, VariantPickFollowsTheFolderNameOrderWithAnyCase)
{
    // The pick indexes the matching entries in the folder's name order, as
    // the directory search lists them (capitals before small letters).
    const QStringList names{"c001.q001.vb.q", "C001.Q001.VA.Q", "c001.q001.v.q", "c001.q001.vZ.q", "c001.q001.v_.q",
                            "c001.q001.v10.q", "c001.q001.v9.q", "c001.q001.vа.q"};
    for (const QString& name : names) dir.writeAnsi(name, name + QStringLiteral("\n<!--END-->\nq=1\n"));
    // This name shares the characters c001.q001 but has a four-digit question number, and it must
    // not be counted among the variants of question 1.
    dir.writeAnsi(QStringLiteral("c001.q0010.vA.q"), QStringLiteral("other question\n<!--END-->\n"));
    // The expected list is rebuilt with QDir's name sort and a case-insensitive wildcard. Each
    // pick can then be predicted as an index into it.
    const QRegularExpression mask(QRegularExpression::wildcardToRegularExpression(QStringLiteral("c001.q001.v*.q")),
                                  QRegularExpression::CaseInsensitiveOption);
    const QStringList listed =
        QDir(QStringLiteral(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name).filter(mask);
    // All eight names, the capitalised and the Cyrillic ones included, must match before the
    // predicted picks mean anything.
    ASSERT_EQ(listed.size(), names.size());
    const auto quiz = chapter(QStringLiteral("1"));
    platform::TRandom expected;
    expected.Seed(Seed);
    for (int build = 0; build < 40; ++build) {
        const QString pick = listed[expected.Random(qint32(listed.size()))];
        // Fragments are the file names, so the expected page holds the picked name encoded as
        // Windows-1251.
        EXPECT_EQ(QuizTest::build(*quiz), expectedPage(1, platform::EncodeWin1251(pick) + "\r\n<hr>")) << build;
    }
}

// The question files of one page together are bounded as one document is;
// the file that would take them past the bound cannot be opened, whichever
// block its bytes are in.
TEST_F(QuizTest, QuestionFilesOfOnePageAreBoundedTogether)
{
    // half is MaxPageFileSize divided with integer division. The first case sums to 2 × half and
    // the second to one byte more, so the bound is applied to all files of a page together.
    const qint64 half = MaxPageFileSize / 2;
    const struct {
        const char* name;
        qint64 sizes[3];  // of the question files 1 to 3 (range files, a variant file for question 2)
        const char* message;  // none: the page builds
    } cases[] = {
        {"three files just at the bound", {half, half - 100, 100}, nullptr},
        {"the third file one byte past it", {half, half - 100, 101}, "Cannot open file c001.q003.range.q"},
        {"a variant file past it", {half, half + 1, 100}, "Cannot open file c001.q002.vA.q"},
        {"the first file at the bound alone", {MaxPageFileSize, 100, 100}, "Cannot open file c001.q002.vA.q"},
    };
    // In the last case the first file alone uses up the bound, so the next file opened, the
    // variant for question 2, is the one refused.
    for (const auto& c : cases) {
        TempDir caseDir;
        CurrentDir inCase(caseDir.path());
        // The first file's bytes are page text, the others' right-answer
        // lines; the zero bytes in between make them up to their size.
        caseDir.writeOfSize(QStringLiteral("c001.q001.range.q"), c.sizes[0], "<!--END-->\r\nfirst", "\r\n<!--END-->\r\n");
        caseDir.writeOfSize(QStringLiteral("c001.q002.vA.q"), c.sizes[1], "second\r\n<!--END-->\r\n", "\r\nq2=b");
        caseDir.writeOfSize(QStringLiteral("c001.q003.range.q"), c.sizes[2], "<!--END-->\r\n<!--END-->\r\n", "\r\n");
        const auto quiz = chapter(QStringLiteral("3"));
        QByteArray html;
        try {
            quiz->GetHTML(html);
            // Only builds expected to succeed are marked. The q2=b line at the end of the padded
            // variant file must count as one right answer.
            if (c.message) ADD_FAILURE() << c.name << ": built";
            else EXPECT_EQ(quiz->Check({"q2=b"}), 1) << c.name;
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message ? c.message : "(built)")) << c.name;
        }
    }
}

TEST_F(QuizTest, NextBuildAfterAFailureStartsAFreshAnswerList)
{
    // Question 2 has no file yet, so the first build fails. The second build must list each answer
    // once, without the q1=a left over from the failed attempt.
    dir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("first\n<!--END-->\nq1=a\n"));
    const auto quiz = chapter(QStringLiteral("2"));
    QByteArray html;
    EXPECT_THROW(quiz->GetHTML(html), platform::EListError);
    dir.writeAnsi(QStringLiteral("c001.q002.vA.q"), QStringLiteral("second\n<!--END-->\nq2=b\n"));
    quiz->GetHTML(html);
    EXPECT_EQ(quiz->CorrectAnswers.Lines(), (QStringList{"q1=a", "q2=b"}));
}

TEST_F(QuizTest, MarkingMatchesWholeLinesWithoutRegardToCase)
{
    // The cases run under ru_RU, where capitals such as Ё and С must compare equal to their small
    // letters.
    LocaleGuard russian(QStringLiteral("ru_RU"));
    dir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("a\n<!--END-->\nq1=a\nq3=ёлка\n"));
    dir.writeAnsi(QStringLiteral("c001.q002.vA.q"), QStringLiteral("b\n<!--END-->\nq1=a\nq2=Свет\n"));
    const auto quiz = chapter(QStringLiteral("2"));
    build(*quiz);
    // Both files carry q1=a, so CorrectAnswers holds it twice. Each submitted line counts once if
    // it equals some answer line when case is ignored. Wrong lines cost nothing, and a leading or
    // trailing blank makes a line differ.
    const struct {
        const char* name;
        QStringList submitted;
        int right;
    } cases[] = {
        {"a line held twice counts once", {"q1=a"}, 1},
        {"Latin capitals", {"Q1=A"}, 1},
        {"Cyrillic capitals", {QStringLiteral("q3=ЁЛКА"), QStringLiteral("q2=СВЕТ")}, 2},
        {"a leading blank", {QStringLiteral(" q3=ёлка")}, 0},
        {"a trailing blank", {QStringLiteral("q3=ёлка ")}, 0},
        {"two equal submitted lines", {"q1=a", "q1=a"}, 2},
        {"wrong lines subtract nothing", {"q1=b", "q2=x", QStringLiteral("q2=свет")}, 1},
        {"nothing submitted", {}, 0},
    };
    // Each Check raises Attempt by one and stores its count in RightCount, so the expected attempt
    // number climbs with the cases.
    int attempt = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(quiz->Check(c.submitted), c.right) << c.name;
        EXPECT_EQ(quiz->RightCount, c.right) << c.name;
        EXPECT_EQ(quiz->Attempt, ++attempt) << c.name;
    }
}

TEST_F(QuizTest, AttemptNumberRisesWithMarkingsOnly)
{
    dir.writeAnsi(QStringLiteral("c001.q001.vA.q"), QStringLiteral("a\n<!--END-->\nq1=a\n"));
    const auto quiz = chapter(QStringLiteral("1"));
    // Building alone leaves the attempt number at 1. Only a Check moves the next page to attempt
    // 2.
    EXPECT_EQ(build(*quiz), expectedPage(1, "a\r\n<hr>"));
    EXPECT_EQ(build(*quiz), expectedPage(1, "a\r\n<hr>"));  // left through ":return" and opened again
    quiz->Check({"q1=a"});
    EXPECT_EQ(build(*quiz), expectedPage(2, "a\r\n<hr>"));
}

TEST_F(QuizTest, BinaryFilesHugeLinesAndManyVariantsBuild)
{
    // Every byte value except CR and LF goes into one line, followed by an 8 MiB line. This shows
    // that line splitting and single-byte decoding take any content and very long lines.
    QByteArray binary;
    for (int byte = 0; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n') binary.append(char(byte));
    const QByteArray hugeLine(8 * 1024 * 1024, 'x');
    dir.writeBytes(QStringLiteral("c001.q001.vA.q"), binary + "\r\n" + hugeLine + "\r\n<!--END-->\r\n" + binary);
    // Three thousand variant files for question 2 make a large listing, from which a single pick
    // must still be made.
    for (int variant = 0; variant < 3000; ++variant)
        dir.writeBytes(QStringLiteral("c001.q002.v%1.q").arg(variant), "many\r\n<!--END-->\r\nq2=1\r\n");
    const auto quiz = chapter(QStringLiteral("2"));
    EXPECT_EQ(build(*quiz), expectedPage(1, binary + "\r\n" + hugeLine + "\r\n<hr>many\r\n<hr>"));
    // The answer block of question 1 is the binary line, so its expected text is that line decoded
    // from Windows-1251.
    EXPECT_EQ(quiz->CorrectAnswers.Lines(), (QStringList{platform::DecodeWin1251(binary), "q2=1"}));
}

}  // namespace
