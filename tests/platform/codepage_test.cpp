/*
 * Tests the code-page helpers by calling each function directly with fixed inputs. They cover
 * decoding and encoding between byte arrays and strings in two single-byte code pages, reading the
 * charset that an HTML page declares in a meta tag, and deciding whether a view reads a page as
 * UTF-8. No test shares state with another.
 */
#include "codepage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(CodePageTest, Windows1251BothWays)
{
    // The length is passed explicitly. It counts six letters, a comma, a blank, two letters, a
    // blank and one sign, so the string is 12 bytes with one byte per character.
    const QByteArray bytes("\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xA8 \xB9", 12);  // "Привет, ёЁ №"
    EXPECT_EQ(DecodeWin1251(bytes), QStringLiteral("Привет, ёЁ №"));
    // Encoding the decoded text must give back the same 12 bytes, so the mapping is checked in
    // both directions.
    EXPECT_EQ(EncodeWin1251(QStringLiteral("Привет, ёЁ №")), bytes);
}

TEST(CodePageTest, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // A character that the code page has no byte for is written as a single '?'. The characters on
    // either side of it are kept as they are.
    EXPECT_EQ(EncodeWin1251(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}

TEST(CodePageTest, Ibm866Names)
{
    EXPECT_EQ(DecodeIbm866(QByteArray("\xE1\xE5\xA5\xAC\xA0.ini")), QStringLiteral("схема.ini"));
}

TEST(CodePageTest, DeclaredCharsetOfAPage)
{
    // The expected charset is lower case whatever case the page uses, and single or double quotes
    // both work. It is empty when no meta tag declares one, even if "charset=" appears in the body
    // text.
    const struct {
        const char* html;
        const char* charset;
    } cases[] = {
        {"<html><head><meta charset=\"UTF-8\"></head>", "utf-8"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">", "windows-1251"},
        {"<meta content='text/html; charset=koi8-r' http-equiv='content-type'>", "koi8-r"},
        {"<html><body>charset=utf-8 in the text</body></html>", ""},
        {"", ""},
    };
    // Streaming the page text into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(DeclaredCharset(c.html), QByteArray(c.charset)) << c.html;
}

TEST(CodePageTest, PagesThatAViewReadsAsUtf8)
{
    // Several aliases count as UTF-8 once the label is trimmed and compared without case. A
    // complete byte-order mark makes a page UTF-8 even when its meta tag names another charset. A
    // cut-off mark does not count, and neither does an empty page.
    const struct {
        QByteArray html;
        bool utf8;
    } cases[] = {
        {"<meta charset=\"utf-8\">", true},
        {"<meta charset=\"UTF8\">", true},
        {"<meta charset=\" Unicode-1-1-UTF-8 \">", true},
        {"<meta charset=unicode11utf8>", true},
        {"<meta charset=unicode20utf8>", true},
        {"<meta charset=x-unicode20utf8>", true},
        {"\xEF\xBB\xBFplain", true},
        {"\xEF\xBB\xBF<meta charset=\"windows-1251\">", true},
        {"<meta charset=\"windows-1251\">", false},
        {"<meta charset=\"utf-16\">", false},
        {"<meta charset=\"utf-8x\">", false},
        {"\xEF\xBB plain", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadsAsUtf8(c.html), c.utf8) << c.html.toStdString();
    // Tabs and newlines around a label are ignored, but a blank inside it breaks the label.
    EXPECT_TRUE(IsUtf8Label("\tutf8 \n"));
    EXPECT_FALSE(IsUtf8Label("utf 8"));
}

}  // namespace
