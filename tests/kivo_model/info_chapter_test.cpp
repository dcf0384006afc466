/*
 * Tests the information chapter, whose page is a document file from the lab folder with a
 * back-button form inserted. The fixture writes a one-section lab description into a temporary
 * folder made current and builds the chapter from it; pageOf also writes doc.htm and returns the
 * built page. The cases pin down four things: where the form goes, how lines are ended, in which
 * encoding the form is given, and which document names fail to open. Lines end in CR LF and
 * reading stops at a NUL. Names that fail raise EFOpenError and leave the page empty.
 */
#include "uClasses.h"
#include "uLocalization.h"

#include "codepage.h"
#include "errors.h"
#include "inifile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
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
        // The Document line is supplied whole, so a test can leave the key out or give it empty.
        dir.writeAnsi(QStringLiteral("labwork.lbw"),
                      QStringLiteral("[Info]\nType=Information\nTitle=Введение\n") + documentLine + u'\n');
        ini = std::make_unique<platform::TIniFile>(dir.file(QStringLiteral("labwork.lbw")));
        return std::make_unique<TInfoChapter>(QStringLiteral("Info"), ini.get());
    }

    QByteArray pageOf(const QByteArray& documentBytes)
    {
        dir.writeBytes(QStringLiteral("doc.htm"), documentBytes);
        QByteArray html;
        // The chapter is a temporary that lives only for this statement; the page is all that is
        // kept.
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
    // Replaces with the form's ANSI bytes, the form the tests expect for pages not read as UTF-8.
    return expected.replace("FORM", LoadResTextAnsi(resInfoReadForm));
}

TEST_F(InfoChapterTest, PageIsTheDocumentWithTheFormBeforeTheFirstBodyEnd)
{
    // The form goes just before the first "</body>" written exactly so. With no such end, as with
    // capitals or a blank inside, it goes at the front. Every line read is written back ending in
    // CR LF, and an empty file gives the form alone.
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
    // With UTF-8 declared, the form's text is converted to UTF-8 rather than given as ANSI bytes.
    const QByteArray page = pageOf(head + text + "</body></html>");
    EXPECT_EQ(page, head + text + LoadResText(resInfoReadForm).toUtf8() + "</body></html>\r\n");
    // Checks that the label reads as its Russian text in the UTF-8 page.
    EXPECT_TRUE(page.contains(QStringLiteral("   Все прочитано, назад.   ").toUtf8()));
}

TEST_F(InfoChapterTest, DocumentThatCannotBeOpenedFailsNamingTheTriedFile)
{
    // Makes "folder" a folder, so naming it as the document cannot be opened.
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
        // Filled beforehand, so the test can check that a failure leaves the page empty.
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
    // Lookup ignores case and reads backslashes as folder separators.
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

TEST_F(InfoChapterTest, DocumentOutsideTheLabFolderCannotBeOpened)
{
    // A second temporary folder outside the lab folder, reached through links from inside it.
    TempDir outside;
    outside.writeBytes(QStringLiteral("passwd"), "root:x:0:0");
    outside.writeBytes(QStringLiteral("pages/secret.htm"), "secret");
    dir.writeBytes(QStringLiteral("pages/inner.htm"), "inner");
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("passwd")), dir.file(QStringLiteral("link.htm"))));
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("pages")), dir.file(QStringLiteral("outpages"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("pages/inner.htm"), dir.file(QStringLiteral("inlink.htm"))));
    // Ten "..\" steps followed by the outside file's absolute path, written with backslashes.
    const QString climb = QStringLiteral("..\\..\\..\\..\\..\\..\\..\\..\\..\\..") +
                          QString(outside.file(QStringLiteral("passwd"))).replace(u'/', u'\\');
    // Each name must fail, with its own text in the message. The list covers absolute, drive and
    // network forms, links that lead out, and a ".." path that comes back inside the folder.
    const QString values[] = {
        climb,
        QDir(dir.path()).relativeFilePath(outside.file(QStringLiteral("passwd"))),
        outside.file(QStringLiteral("passwd")),
        QString(outside.file(QStringLiteral("passwd"))).replace(u'/', u'\\'),
        QStringLiteral("\\\\server\\share\\doc.htm"),
        QStringLiteral("C:\\doc.htm"),
        QStringLiteral("c:doc.htm"),
        QStringLiteral("link.htm"),
        QStringLiteral("outpages\\secret.htm"),
        QStringLiteral("pages\\..\\pages\\inner.htm"),
    };
    for (const QString& value : values) {
        QByteArray html = "earlier page";
        try {
            chapter(QStringLiteral("Document=") + value)->GetHTML(html);
            ADD_FAILURE() << "shown: " << value.toStdString();
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot open file .\\") + value);
        }
        EXPECT_TRUE(html.isEmpty()) << value.toStdString();
    }

    // A link that stays inside the folder is read as the file it leads to.
    QByteArray html;
    // The link's target is relative and stays inside the lab folder, so its file is shown with the
    // form.
    chapter(QStringLiteral("Document=inlink.htm"))->GetHTML(html);
    EXPECT_EQ(html, withForm("FORMinner\r\n"));
}

TEST_F(InfoChapterTest, FormLabelIsUtf8WheneverTheViewReadsThePageAsUtf8)
{
    // The three bytes of the UTF-8 byte-order mark.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray text = QStringLiteral("Текст").toUtf8();
    const struct {
        const char* name;
        QByteArray head;  // the document is head + text + "</body>"
        bool utf8;
    } cases[] = {
        {"utf-8", "<meta charset=\"utf-8\"><body>", true},
        {"utf8", "<meta charset=\"utf8\"><body>", true},
        {"UTF8 in capitals", "<META CHARSET=UTF8><body>", true},
        {"blanks around", "<meta charset=\" utf8 \"><body>", true},
        {"unicode-1-1-utf-8", "<meta charset=\"unicode-1-1-utf-8\"><body>", true},
        {"unicode11utf8", "<meta charset='unicode11utf8'><body>", true},
        {"unicode20utf8", "<meta charset=unicode20utf8><body>", true},
        {"x-unicode20utf8", "<meta charset=\"x-unicode20utf8\"><body>", true},
        {"http-equiv utf8", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\"><body>", true},
        {"byte-order mark", bom + "<body>", true},
        {"byte-order mark over a declaration", bom + "<meta charset=\"windows-1251\"><body>", true},
        {"windows-1251", "<meta charset=\"windows-1251\"><body>", false},
        {"no declaration", "<body>", false},
        {"utf-16 is no UTF-8 label", "<meta charset=\"utf-16\"><body>", false},
        {"utf-8 with more after it", "<meta charset=\"utf-8x\"><body>", false},
    };
    for (const auto& c : cases) {
        // The expected form is UTF-8 or ANSI bytes, depending on how the case says the page is
        // read.
        const QByteArray form = c.utf8 ? LoadResText(resInfoReadForm).toUtf8() : LoadResTextAnsi(resInfoReadForm);
        EXPECT_EQ(pageOf(c.head + text + "</body>"), c.head + text + form + "</body>\r\n") << c.name;
    }
}

TEST_F(InfoChapterTest, FormNeverStandsBeforeAByteOrderMark)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray form = LoadResText(resInfoReadForm).toUtf8();
    // The form follows the mark directly, and the lines after it still end in CR LF.
    EXPECT_EQ(pageOf(bom + "plain\ntext"), bom + form + "plain\r\ntext\r\n");
    // Unlike an empty file, a file holding only the mark gives a line, so a CR LF follows the
    // form.
    EXPECT_EQ(pageOf(bom), bom + form + "\r\n");
    EXPECT_EQ(pageOf(bom + "<BODY>a</BODY>"), bom + form + "<BODY>a</BODY>\r\n");
}

TEST_F(InfoChapterTest, LineEndsAndTheBodyEndAcrossTheReadingPieces)
{
    // The document is read in pieces of a megabyte: a CR LF, the body's end
    // and a NUL byte near the seam count as in a short document. The document
    // is a run of "a" up to the seam, then the rest; "FORM" is the form.
    constexpr int Seam = 1 << 20;
    const struct {
        const char* name;
        int before;  // bytes of the rest that stand before the seam
        QByteArray rest;
        QByteArray front;  // what the page has before the run
        QByteArray page;   // what the page has after the run
    } cases[] = {
        {"CR LF", 1, "\r\nb", "FORM", "\r\nb\r\n"},
        {"CR CR", 1, "\r\rb", "FORM", "\r\n\r\nb\r\n"},
        {"body end", 3, "</body>b", "", "FORM</body>b\r\n"},
        {"NUL after the seam", 1, QByteArray("x\0y</body>", 10), "FORM", "x\r\n"},
    };
    for (const auto& c : cases) {
        // A run of Seam - before bytes puts the first before bytes of rest in the first piece. For
        // "CR LF" with before 1, the CR is the piece's last byte and the LF the next one's first,
        // yet they make one line end. For "body end" with before 3, "</b" and "ody>" are split,
        // and the form still lands before them. For "NUL after the seam", reading stops after "x",
        // so the body end is never seen.
        const QByteArray run(Seam - c.before, 'a');
        EXPECT_EQ(pageOf(run + c.rest), withForm(c.front) + run + withForm(c.page)) << c.name;
    }
}

TEST_F(InfoChapterTest, CheckCountsNothing)
{
    const auto info = chapter(QStringLiteral("Document=doc.htm"));
    // Any submission, even an empty one, scores 0 for this chapter.
    EXPECT_EQ(info->Check({}), 0);
    EXPECT_EQ(info->Check({QStringLiteral("q1=a"), QStringLiteral("x=y")}), 0);
}

}  // namespace
