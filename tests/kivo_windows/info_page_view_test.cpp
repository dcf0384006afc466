// The read button of an information page as a real HTML view shows it: its
// label reads right in whatever character set the view reads the page in.

#include "uClasses.h"

#include "htmlview.h"
#include "inifile.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

using platform::THTMLViewer;
using testing_support::CurrentDir;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

// Shows a real THTMLViewer on screen and feeds it pages that TInfoChapter builds from a document
// written into a lab folder; the PageLoaded results are gathered in loaded so that load can wait
// for them.
class InfoPageViewTest : public ::testing::Test {
protected:
    InfoPageViewTest()
    {
        viewer.resize(640, 400);
        viewer.show();
        QObject::connect(&viewer, &THTMLViewer::PageLoaded, [this](bool ok) { loaded.append(ok); });
    }

    // The page text of an information chapter whose document holds the bytes.
    QByteArray pageOf(const QByteArray& document)
    {
        lab.writeBytes(QStringLiteral("doc.htm"), document);
        lab.writeAnsi(QStringLiteral("labwork.lbw"), QStringLiteral("[Info]\nType=Information\nDocument=doc.htm\n"));
        platform::TIniFile ini(lab.file(QStringLiteral("labwork.lbw")));
        QByteArray html;
        TInfoChapter(QStringLiteral("Info"), &ini).GetHTML(html);
        return html;
    }

    bool load(const QByteArray& html)
    {
        // Cleared first, so only this load's signal counts; load gives false when WaitFor gives up
        // or when the first report is a failure.
        loaded.clear();
        viewer.LoadFromString(html);
        return WaitFor([this] { return !loaded.isEmpty(); }) && loaded.first();
    }

    QString evaluate(const QString& script) { return testing_support::RunInView(viewer.View(), script).toString(); }

    TempDir lab;
    // Declared after lab, so the folder exists before it becomes the current directory, where the
    // lab's relative file names resolve.
    CurrentDir here{lab.path()};
    THTMLViewer viewer;
    QList<bool> loaded;
};

TEST_F(InfoPageViewTest, ReadButtonLabelReadsRightInEveryCharacterSetOfThePage)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray utf8Text = QStringLiteral("Текст").toUtf8();
    // The same word in ANSI bytes, for the cases whose body is not UTF-8.
    const QByteArray ansiText = testing_support::Ansi(QStringLiteral("Текст"));
    const QByteArray contentType = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\">";
    const struct {
        const char* name;
        QByteArray start;  // what stands before the document's head
        QByteArray meta;
        bool utf8;
    } cases[] = {
        {"utf-8", "", "<meta charset=\"utf-8\">", true},
        {"utf8", "", "<meta charset=\"utf8\">", true},
        {"UTF8 in capitals with blanks", "", "<meta charset=\" UTF8 \">", true},
        {"unicode-1-1-utf-8", "", "<meta charset=\"unicode-1-1-utf-8\">", true},
        {"unicode11utf8", "", "<meta charset=\"unicode11utf8\">", true},
        {"unicode20utf8", "", "<meta charset=\"unicode20utf8\">", true},
        {"x-unicode20utf8", "", "<meta charset=\"x-unicode20utf8\">", true},
        {"http-equiv utf8", "", contentType, true},
        {"byte-order mark", bom, "", true},
        {"byte-order mark over windows-1251", bom, "<meta charset=\"windows-1251\">", true},
        {"windows-1251", "", "<meta charset=\"windows-1251\">", false},
        {"no declaration", "", "", false},
    };
    // Each case pairs its declaration with body bytes in the encoding the page should be read in;
    // with a byte-order mark the body is UTF-8, even under a windows-1251 meta.
    QList<QByteArray> documents;
    for (const auto& c : cases)
        documents.append(c.start + "<html><head>" + c.meta + "</head><body>" + (c.utf8 ? utf8Text : ansiText) +
                         "</body></html>");
    documents.append(bom + "<p>" + utf8Text + "</p>");  // the form then stands at the start, after the mark

    for (const QByteArray& document : std::as_const(documents)) {
        ASSERT_TRUE(load(pageOf(document))) << document.toStdString();
        // The read button's label must come out exactly, blanks included, however the view chose
        // the character set; the body check below proves that this choice also fits the document's
        // own bytes.
        EXPECT_EQ(evaluate("document.querySelector('form[action=\"?system\"] input').value"),
                  QStringLiteral("   Все прочитано, назад.   "))
            << document.toStdString();
        EXPECT_TRUE(evaluate("document.body.textContent").contains(QStringLiteral("Текст"))) << document.toStdString();
    }
}

// A document whose own form, left open, takes the read button in: the
// button still reports the page's submission, whatever that form holds.
TEST_F(InfoPageViewTest, ReadButtonInsideThePagesOpenFormIsReported)
{
    // Collects each FormSubmit as the action followed by the submitted fields.
    QList<QStringList> reported;
    QObject::connect(&viewer, &THTMLViewer::FormSubmit,
                     [&](const QString& action, const QString&, const QString&, const QString&,
                         const QStringList& results) { reported.append(QStringList{action} + results); });
    // Each case leaves the page's form unclosed, so the read button ends up inside it. A field
    // named getAttribute, fields named action, method and submit, or a hidden required field next
    // to an invalid email must neither change the reported action nor stop the report.
    const struct {
        const char* name;
        QByteArray form;
        QStringList report;  // the action, then the fields
    } cases[] = {
        {"field named getAttribute", "<form action=\"page\"><input name=getAttribute value=1>", {"page", "getAttribute=1"}},
        {"required field that cannot be filled",
         "<form><input type=checkbox name=seen value=1 required style=\"display:none\"><input name=e type=email value=x>",
         {"", "e=x"}},
        {"fields named like the form's attributes",
         "<form action=\":a\"><input name=action value=1><input name=method value=2><input name=submit value=3>",
         {":a", "action=1", "method=2", "submit=3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        ASSERT_TRUE(load(pageOf("<html><body><p>Текст</p>" + c.form + "</body></html>")));
        // Looks up and clicks the button through the prototypes, so page elements named like
        // document or element properties cannot stand in for those methods; 'none' means no button
        // was found and fails the assertion below.
        const QString clicked = evaluate(
            "(function () { var button = Document.prototype.querySelector.call(document, "
            "'input[value=\"   \u0412\u0441\u0435 \u043f\u0440\u043e\u0447\u0438\u0442\u0430\u043d\u043e, "
            "\u043d\u0430\u0437\u0430\u0434.   \"]');"
            " if (!button) return 'none'; HTMLElement.prototype.click.call(button); return 'clicked'; })()");
        ASSERT_EQ(clicked, QStringLiteral("clicked"));
        // Waits, since the report may come after the click returns.
        ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }));
        EXPECT_EQ(reported.first(), c.report);
    }
}

}  // namespace
