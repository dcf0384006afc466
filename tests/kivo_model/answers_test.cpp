// The right-answer list of a quiz page: its lines as the question files give
// them, and the marking of submitted lines against them.

#include "uAnswers.h"

#include "codepage.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using testing_support::LocaleGuard;

namespace {

// Appends each byte line in order, so a test can give the raw bytes a question file would hold.
TAnswerList listOf(const QList<QByteArray>& lines)
{
    TAnswerList list;
    for (const QByteArray& line : lines) list.Append(line);
    return list;
}

// Encodes as Windows-1251, the bytes the tests expect Lines() to decode back into the same text.
QByteArray ansi(const QString& text) { return platform::EncodeWin1251(text); }

TEST(AnswerListTest, KeepsEveryLineAsItCame)
{
    // Duplicates, empty lines, surrounding blanks and the end marker all stay, in order. The
    // Cyrillic line goes in as 1251 bytes and must come back as its text.
    const QList<QByteArray> lines{"q1=a", "", " q2=b ", "q1=a", ansi(QStringLiteral("q3=ёлка")), "", "<!--END-->"};
    const TAnswerList list = listOf(lines);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.Lines(), (QStringList{"q1=a", "", " q2=b ", "q1=a", QStringLiteral("q3=ёлка"), "", "<!--END-->"}));

    EXPECT_EQ(listOf({""}).Lines(), QStringList{""});
    EXPECT_EQ(listOf({"", ""}).Lines(), (QStringList{"", ""}));
    EXPECT_TRUE(TAnswerList().IsEmpty());
    EXPECT_TRUE(TAnswerList().Lines().isEmpty());
}

TEST(AnswerListTest, ClearLeavesNoLine)
{
    TAnswerList list = listOf({"q1=a", ""});
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.Lines().isEmpty());
    // After Clear, even a submitted empty line scores nothing, since the empty answer went with
    // the rest.
    EXPECT_EQ(list.CountRight({"q1=a", ""}), 0);
    list.Append("q2=b");
    EXPECT_EQ(list.Lines(), QStringList{"q2=b"});
}

// The quiz's marking cases (tests of the quiz chapter) pass through here;
// these are the ones of the list itself.
TEST(AnswerListTest, CountsSubmittedLinesFoundWithoutRegardToCase)
{
    // Case folding of the Cyrillic capitals is done under this locale.
    LocaleGuard russian(QStringLiteral("ru_RU"));
    // The q4=2 after a run of q4=1 lines checks that equal neighbours do not hide a later answer.
    const TAnswerList list = listOf({"q1=a", ansi(QStringLiteral("Q5=ЖЁЛТЫЙ")), "", "q4=1", "q4=1", "q4=2", "q4=1"});
    const struct {
        const char* name;
        QStringList submitted;
        qint32 right;
    } cases[] = {
        {"capitals in the list, small letters submitted", {QStringLiteral("q5=жёлтый"), "Q1=A"}, 2},
        {"equal but for case, submitted twice", {"q1=a", "Q1=A"}, 2},
        {"a line after a run of equal lines", {"q4=2"}, 1},
        {"an empty line", {""}, 1},
        {"a line that no answer is", {QStringLiteral("q5=желтый")}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(list.CountRight(c.submitted), c.right) << c.name;
}

TEST(AnswerListTest, LongRunsOfEqualLinesHideNoLaterLine)
{
    TAnswerList list;
    for (int line = 0; line < 100000; ++line) list.Append("");
    list.Append("q1=a");
    for (int line = 0; line < 100000; ++line) list.Append("q1=a");
    list.Append("q2=b");
    // Over 200001 lines, Q2=B, q1=A and the empty line match without regard to case, and q3=c does
    // not, giving 3.
    EXPECT_EQ(list.CountRight({"Q2=B", "q1=A", "", "q3=c"}), 3);
}

}  // namespace
