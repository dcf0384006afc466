#include "uClasses.h"
#include "uLocalization.h"

#include "codepage.h"
#include "errors.h"
#include "inifile.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using testing_support::Ansi;
using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

class InfoChapterTest : public ::testing::Test {
protected:
    // An information chapter whose section gives the document line as written
    // ("Document=..." or nothing for a section without the key).
    std::unique_ptr<TInfoChapter> chapter(const QString& documentLine)
    {
        dir.writeAnsi(QStringLiteral("labwork.lbw"),
                      QStringLiteral("[Info]\nType=Information\nTitle=Введение\n") + documentLine + u'\n');
        ini = std::make_unique<platform::TIniFile>(dir.file(QStringLiteral("labwork.lbw")));
        return std::make_unique<TInfoChapter>(QStringLiteral("Info"), ini.get());
    }

    QByteArray pageOf(const QByteArray& documentBytes)
    {
        dir.writeBytes(QStringLiteral("doc.htm"), documentBytes);
        QByteArray html;
        chapter(QStringLiteral("Document=doc.htm"))->GetHTML(html);
        return html;
    }

    TempDir dir;
    CurrentDir here{dir.path()};
    std::unique_ptr<platform::TIniFile> ini;
};

// "FORM" in an expected page stands for the inserted back-button form.
QByteArray withForm(QByteArray expected)
{
    return expected.replace("FORM", LoadResTextAnsi(resInfoReadForm));
}

TEST_F(InfoChapterTest, PageIsTheDocumentWithTheFormBeforeTheFirstBodyEnd)
{
    const struct {
        const char* name;
        QByteArray document;
        QByteArray page;
    } cases[] = {
        {"body then html end", "<html><body>Text</body></html>\r\n", "<html><body>TextFORM</body></html>\r\n"},
        {"two body ends", "<body>a</body>\r\nb</body>", "<body>aFORM</body>\r\nb</body>\r\n"},
        {"body end in capitals", "<BODY>a</BODY>\r\n", "FORM<BODY>a</BODY>\r\n"},
        {"no body end", "plain text", "FORMplain text\r\n"},
        {"body end with a blank", "a</body >", "FORMa</body >\r\n"},
        {"LF line ends", "a\nb\n</body>", "a\r\nb\r\nFORM</body>\r\n"},
        {"CR line ends", "a\rb\r", "FORMa\r\nb\r\n"},
        {"mixed empty lines", "\r\n\n\r", "FORM\r\n\r\n\r\n"},
        {"reading stops at NUL", QByteArray("a\r\nb\0c</body>", 12), "FORMa\r\nb\r\n"},
        {"empty file", "", "FORM"},
        {"Cyrillic bytes unchanged", Ansi(QStringLiteral("<body>Привет</body>")),
         Ansi(QStringLiteral("<body>Привет")) + "FORM</body>\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(pageOf(c.document), withForm(c.page)) << c.name;
}

TEST_F(InfoChapterTest, FormLabelFollowsADeclaredUtf8CharacterSet)
{
    const QByteArray head = "<html><head><meta charset=\"UTF-8\"></head><body>";
    const QByteArray text = QStringLiteral("Текст").toUtf8();
    const QByteArray page = pageOf(head + text + "</body></html>");
    EXPECT_EQ(page, head + text + LoadResText(resInfoReadForm).toUtf8() + "</body></html>\r\n");
    EXPECT_TRUE(page.contains(QStringLiteral("   Все прочитано, назад.   ").toUtf8()));
}

TEST_F(InfoChapterTest, DocumentThatCannotBeOpenedFailsNamingTheTriedFile)
{
    dir.writeBytes(QStringLiteral("folder/inner.htm"), "x");
    const struct {
        const char* documentLine;
        const char* message;
    } cases[] = {
        {"", "Cannot open file .\\"},
        {"Document=", "Cannot open file .\\"},
        {"Document=missing.htm", "Cannot open file .\\missing.htm"},
        {"Document=folder", "Cannot open file .\\folder"},
    };
    for (const auto& c : cases) {
        QByteArray html = "earlier page";
        try {
            chapter(QString::fromUtf8(c.documentLine))->GetHTML(html);
            ADD_FAILURE() << "no error for " << c.documentLine;
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(html.isEmpty()) << c.documentLine;
    }
}

TEST_F(InfoChapterTest, DocumentNamedInAnotherCaseOrWithBackslashesIsFound)
{
    dir.writeBytes(QStringLiteral("doc.htm"), "top");
    dir.writeBytes(QStringLiteral("pages/part.htm"), "part");
    const struct {
        const char* documentLine;
        QByteArray page;
    } cases[] = {
        {"Document=Doc.HTM", "FORMtop\r\n"},
        {"Document=Pages\\PART.htm", "FORMpart\r\n"},
    };
    for (const auto& c : cases) {
        QByteArray html;
        chapter(QString::fromUtf8(c.documentLine))->GetHTML(html);
        EXPECT_EQ(html, withForm(c.page)) << c.documentLine;
    }
}

TEST_F(InfoChapterTest, CheckCountsNothing)
{
    const auto info = chapter(QStringLiteral("Document=doc.htm"));
    EXPECT_EQ(info->Check({}), 0);
    EXPECT_EQ(info->Check({QStringLiteral("q1=a"), QStringLiteral("x=y")}), 0);
}

}  // namespace
