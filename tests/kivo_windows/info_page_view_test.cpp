// The read button of an information page as a real HTML view shows it: its
// label reads right in whatever character set the view reads the page in.

#include "uClasses.h"

#include "htmlview.h"
#include "inifile.h"
#include "testfiles.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

using platform::THTMLViewer;
using testing_support::CurrentDir;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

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
        loaded.clear();
        viewer.LoadFromString(html);
        return WaitFor([this] { return !loaded.isEmpty(); }) && loaded.first();
    }

    QString evaluate(const QString& script)
    {
        QString result;
        bool done = false;
        viewer.View()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
            result = value.toString();
            done = true;
        });
        WaitFor([&] { return done; });
        return result;
    }

    TempDir lab;
    CurrentDir here{lab.path()};
    THTMLViewer viewer;
    QList<bool> loaded;
};

TEST_F(InfoPageViewTest, ReadButtonLabelReadsRightInEveryCharacterSetOfThePage)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray cyrillicUtf8 = QStringLiteral("Текст").toUtf8();
    const QByteArray cyrillic1251 = testing_support::Ansi(QStringLiteral("Текст"));
    const struct {
        const char* name;
        QByteArray document;
    } cases[] = {
        {"utf-8", "<html><head><meta charset=\"utf-8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"utf8", "<html><head><meta charset=\"utf8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"UTF8 in capitals with blanks", "<html><head><meta charset=\" UTF8 \"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"unicode-1-1-utf-8", "<html><head><meta charset=\"unicode-1-1-utf-8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"unicode11utf8", "<html><head><meta charset=\"unicode11utf8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"unicode20utf8", "<html><head><meta charset=\"unicode20utf8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"x-unicode20utf8", "<html><head><meta charset=\"x-unicode20utf8\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"http-equiv utf8",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\"></head><body>" + cyrillicUtf8 +
             "</body></html>"},
        {"byte-order mark", bom + "<html><body>" + cyrillicUtf8 + "</body></html>"},
        {"byte-order mark, no body end", bom + "<p>" + cyrillicUtf8 + "</p>"},
        {"byte-order mark over windows-1251",
         bom + "<html><head><meta charset=\"windows-1251\"></head><body>" + cyrillicUtf8 + "</body></html>"},
        {"windows-1251", "<html><head><meta charset=\"windows-1251\"></head><body>" + cyrillic1251 + "</body></html>"},
        {"no declaration", "<html><body>" + cyrillic1251 + "</body></html>"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(pageOf(c.document))) << c.name;
        EXPECT_EQ(evaluate("document.querySelector('form[action=\"?system\"] input').value"),
                  QStringLiteral("   Все прочитано, назад.   "))
            << c.name;
        EXPECT_EQ(evaluate("document.body.textContent").contains(QStringLiteral("Текст")), true) << c.name;
    }
}

}  // namespace
