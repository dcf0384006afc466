/*
 * Tests the HTML viewer widget from outside. Each fixture shows a THTMLViewer whose current
 * directory is a fresh temporary lab folder, loads a page from bytes with LoadFromString and pumps
 * the event loop until PageLoaded reports; FormSubmit signals are kept as Submission records.
 * Scripts run through RunInView read back titles, image sizes, scroll positions and frame
 * contents, and key events go to whichever widget holds focus. The cases cover how forms are
 * reported, including forms built to hide or spoil their fields, how references resolve inside the
 * lab folder and are refused outside it, for non-regular files and above the size bound, that no
 * request reaches the network, and large pages; a last test calls LabRequestFile directly.
 */
#include "htmlview.h"
#include "htmlview_scheme.h"
#include "testfiles.h"
#include "viewscript.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QDir>
#include <QFile>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <gtest/gtest.h>

using platform::THTMLViewer;
using testing_support::Ansi;
using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

// Polls done while processing events in slices of at most 20 ms until it holds or the time runs
// out. done is called once more after the loop, so a condition that turns true in the last slice
// still counts; a done that runs a script therefore runs it one extra time.
bool waitUntil(const std::function<bool()>& done, int milliseconds = testing_support::GenerousWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The arguments of one FormSubmit signal. The fixture's lambda receives them as action, target,
// encType, method, results and stores them in this field order.
struct Submission {
    QString action;
    QStringList results;
    QString target;
    QString encType;
    QString method;
};

// A shown HTML view with the lab folder of a fresh temporary folder as the
// current directory.
class HtmlViewTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in the order of this list, so lab exists before
    // current takes its path, and viewer is built with the lab folder already current.
    HtmlViewTest() : current(lab.path())
    {
        viewer.resize(640, 400);
        viewer.show();
        // Every PageLoaded result is appended; load() clears the list first, so its first entry
        // belongs to the page just given.
        QObject::connect(&viewer, &THTMLViewer::PageLoaded, [this](bool ok) { loaded.append(ok); });
        QObject::connect(&viewer, &THTMLViewer::FormSubmit,
                         [this](const QString& action, const QString& target, const QString& encType,
                                const QString& method, const QStringList& results) {
                             submissions.append({action, results, target, encType, method});
                         });
    }

    // False either when no report comes within the default wait or when the first report says the
    // load failed.
    bool load(const QByteArray& html)
    {
        loaded.clear();
        viewer.LoadFromString(html);
        return waitUntil([this] { return !loaded.isEmpty(); }) && loaded.first();
    }

    // Runs a script in the view's own world, where scripts run although the
    // page's own do not.
    QVariant evaluate(const QString& script) { return testing_support::RunInView(viewer.View(), script); }

    // Vertical scroll offset of the page in CSS pixels; 0 at the top.
    int scrollTop() { return evaluate("window.scrollY").toInt(); }

    TempDir lab;
    CurrentDir current;
    THTMLViewer viewer;
    QList<bool> loaded;
    QList<Submission> submissions;
};

// The head's script would set the title to 'page script ran', so a title still reading 'Тест'
// after the load shows that the page's own scripts did not run.
TEST_F(HtmlViewTest, SubmittedFormGivesItsActionAsWrittenAndItsFieldsIncludingCyrillic)
{
    const QByteArray page = Ansi(QStringLiteral(
        "<html><head><title>Тест</title><script>document.title = 'page script ran';</script></head><body>\n"
        "<form action=\":quest\" method=\"post\">\n"
        "<input type=radio name=q1 value=a checked><input type=radio name=q1 value=b>\n"
        "<input type=text name=q2 value=\"Световод\"><input type=submit value=\"Готово\"></form>\n"
        "<form action=\"?system\"><input type=hidden name=back value=1></form>\n"
        "</body></html>"));
    ASSERT_TRUE(load(page));
    EXPECT_EQ(evaluate("document.title").toString(), QStringLiteral("Тест"));

    // The handler may replace the page that held the form: the event comes after the click.
    QObject::connect(&viewer, &THTMLViewer::FormSubmit, &viewer, [this] { viewer.LoadFromString("<p>next</p>"); });
    // Both forms are submitted in one script, and the first submission's handler already replaces
    // the page. Both reports must still arrive, in order.
    evaluate("document.forms[0].requestSubmit(); document.forms[1].requestSubmit();");
    ASSERT_TRUE(waitUntil([this] { return submissions.size() == 2; }));
    EXPECT_EQ(submissions[0].action, QStringLiteral(":quest"));
    // Only the checked radio (a) is reported and the unchecked b is not. requestSubmit without a
    // submitter leaves the submit button out, and the Cyrillic value arrives as text.
    EXPECT_EQ(submissions[0].results, (QStringList{"q1=a", QStringLiteral("q2=Световод")}));
    // The action stays as written in the markup: '?system' is not resolved against the page's
    // address.
    EXPECT_EQ(submissions[1].action, QStringLiteral("?system"));
    EXPECT_EQ(submissions[1].results, QStringList{"back=1"});
    // The page that the handler loaded from inside the signal really replaces the form page.
    EXPECT_TRUE(waitUntil([this] { return evaluate("document.body ? document.body.textContent : ''").toString() == "next"; }));
}

// A form of a lab page that would keep the browser from reporting its
// submission: fields that shadow the form's own properties, fields that the
// browser's checks reject, forms nested in or left open before the one that
// holds the button. The button with the id "go" is clicked.
struct HostileFormCase {
    // Names the instantiated test and is all that PrintTo shows of a case.
    const char* label;
    // Markup put inside the body of a lab page titled 'Формы'.
    QString body;
    // The expected fields of the one report follow; an empty string stands for an attribute the
    // form does not have.
    QString action;
    QStringList results;
    QString target;
    QString encType;
    QString method;
};

// gtest uses this overload when it prints a parameter in a failure message, so a failure shows the
// label instead of the struct's bytes.
void PrintTo(const HostileFormCase& c, std::ostream* os) { *os << c.label; }

class HostileFormTest : public HtmlViewTest, public ::testing::WithParamInterface<HostileFormCase> {};

TEST_P(HostileFormTest, ClickOnTheSubmitButtonIsReportedWithTheFormsActionAndFields)
{
    const HostileFormCase& c = GetParam();
    ASSERT_TRUE(load(Ansi(QStringLiteral("<html><head><title>Формы</title></head><body>") + c.body +
                          QStringLiteral("</body></html>"))));
    // The page's elements shadow the document's properties for this script too.
    const QVariant clicked = evaluate(
        "(function () { var go = Document.prototype.getElementById.call(document, 'go');"
        " if (!go) return false; HTMLElement.prototype.click.call(go); return true; })()");
    // False means the case's markup has no element with the id "go", which is a fault of the case,
    // not of the view.
    ASSERT_TRUE(clicked.toBool());
    ASSERT_TRUE(waitUntil([this] { return !submissions.isEmpty(); }));
    // Exactly one report, even for nested forms or forms left open.
    EXPECT_EQ(submissions.size(), 1);
    const Submission& s = submissions.first();
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(s.results, c.results);
    EXPECT_EQ(s.target, c.target);
    EXPECT_EQ(s.encType, c.encType);
    EXPECT_EQ(s.method, c.method);
}

// Fields named like the properties and methods of a form, of its elements
// and of the document.
const QString ShadowingFields = QStringLiteral(
    "<input name=getAttribute value=1><input name=action value=2><input name=target value=3>"
    "<input name=enctype value=4><input name=method value=5><input name=submit value=6>"
    "<input name=elements value=7><input name=id value=8><input name=name value=9>"
    "<input name=addEventListener value=10><input name=setAttribute value=11>"
    "<input name=getElementsByTagName value=12><input name=nodeName value=13>");
// The expected results in document order. A field named action or method must be reported as a
// field, and the form's real action and method must still come through from the form's attributes.
const QStringList ShadowingPairs{"getAttribute=1", "action=2",        "target=3", "enctype=4",
                                 "method=5",       "submit=6",        "elements=7", "id=8",
                                 "name=9",         "addEventListener=10", "setAttribute=11",
                                 "getElementsByTagName=12", "nodeName=13"};

// In nestedForm the parser drops the inner form tag, and the first end tag closes the outer form,
// so c=3 falls outside it; in formLeftOpenBeforeTheReadButton the second form tag is dropped the
// same way and the button submits ':open'. Unchecked checkboxes and radios are never listed, a
// submit button appears only when it has a name, and required, pattern, type and range checks are
// expected not to stop the report.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostileFormTest,
    ::testing::Values(
        HostileFormCase{"fieldNamedGetAttribute",
                        "<form action=\"?system\"><input type=hidden name=getAttribute value=x>"
                        "<input type=submit id=go value=\"   Все прочитано, назад.   \"></form>",
                        "?system", {"getAttribute=x"}, "", "", ""},
        HostileFormCase{"fieldsNamedLikeEveryProperty",
                        "<form action=\":quest\" target=\"_self\" enctype=\"text/plain\" method=\"post\" "
                        "id=f name=f>" + ShadowingFields +
                            "<input type=submit id=go name=go value=\"Готово\"></form>",
                        ":quest", ShadowingPairs + QStringList{QStringLiteral("go=Готово")}, "_self", "text/plain",
                        "post"},
        HostileFormCase{"formsAndImagesNamedLikeDocumentMethods",
                        "<img name=addEventListener><img name=querySelectorAll><img name=forms>"
                        "<form name=getElementsByTagName action=\":quest\" method=post><input name=q1 value=a>"
                        "<input type=submit id=go></form>",
                        ":quest", {"q1=a"}, "", "", "post"},
        HostileFormCase{"requiredFieldLeftEmpty",
                        "<form action=\":quest\" method=post><input name=q1 required>"
                        "<select name=q2 required><option value=\"\">-</option></select>"
                        "<textarea name=q3 required></textarea><input type=submit id=go></form>",
                        ":quest", {"q1=", "q2=", "q3="}, "", "", "post"},
        HostileFormCase{"requiredFieldThatCannotBeFilled",
                        "<form action=\":quest\" method=post><input type=checkbox name=c value=1 required "
                        "style=\"display:none\"><input type=radio name=r value=1 required hidden>"
                        "<input name=h required style=\"visibility:hidden\"><input type=submit id=go></form>",
                        ":quest", {"h="}, "", "", "post"},
        HostileFormCase{"valuesThatDoNotFitTheirFields",
                        "<form action=\":quest\" method=post><input type=email name=m value=\"no address\">"
                        "<input type=number name=n min=5 max=9 value=1><input name=p pattern=\"[0-9]+\" value=abc>"
                        "<input type=url name=u value=\"not a url\"><input type=submit id=go></form>",
                        ":quest", {"m=no address", "n=1", "p=abc", "u=not a url"}, "", "", "post"},
        HostileFormCase{"nestedForm",
                        "<form action=\":outer\" method=post><input name=a value=1>"
                        "<form action=\":inner\"><input name=b value=2><input type=submit id=go></form>"
                        "<input name=c value=3></form>",
                        ":outer", {"a=1", "b=2"}, "", "", "post"},
        HostileFormCase{"formLeftOpenBeforeTheReadButton",
                        "<form action=\":open\"><input name=getAttribute value=1><input name=q required>"
                        "<p>text</p><div align=\"center\"><form action=\"?system\"><input type=submit id=go "
                        "value=\"   Все прочитано, назад.   \"></form></div>",
                        ":open", {"getAttribute=1", "q="}, "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The text field fails its pattern and the hidden checkbox is required but unchecked, yet Enter
// reports the form. The first submit button is reported as submitter (s=ok), and the unchecked
// checkbox is left out.
TEST_F(HtmlViewTest, EnterInAFieldSubmitsItsFormWhateverTheFieldsHold)
{
    ASSERT_TRUE(load("<html><body><form action=\":quest\" method=post>"
                     "<input id=t name=getAttribute required pattern=\"[0-9]+\" value=abc>"
                     "<input type=checkbox name=c required hidden>"
                     "<input type=submit name=s value=ok></form></body></html>"));
    // Key events are later sent to QApplication::focusWidget(), so the test waits until that is
    // the view's focus proxy; otherwise they would reach another widget.
    viewer.activateWindow();
    viewer.setFocus();
    ASSERT_TRUE(waitUntil([this] { return QApplication::focusWidget() == viewer.View()->focusProxy(); }));
    // Called through the prototype, as in the hostile-form test, so that no named element of the
    // page can shadow it.
    evaluate("Document.prototype.getElementById.call(document, 't').focus()");
    ASSERT_TRUE(waitUntil([this] { return evaluate("document.activeElement && document.activeElement.id").toString() == "t"; }));
    // Both the key code and the "\r" text are given, as a real Return key press carries both.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(QApplication::focusWidget(), &down);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
    ASSERT_TRUE(waitUntil([this] { return !submissions.isEmpty(); }));
    EXPECT_EQ(submissions.first().action, QStringLiteral(":quest"));
    EXPECT_EQ(submissions.first().results, (QStringList{"getAttribute=abc", "s=ok"}));
}

TEST_F(HtmlViewTest, ReferencesResolveInTheCurrentFolderWhateverTheirCaseAndSeparators)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture lies in the subfolder img; the page below names it with another case and with
    // backslashes.
    ASSERT_TRUE(QDir(lab.path()).mkdir("img") && picture.save(lab.file("img/pic.png")));
    lab.writeAnsi("quest.css", "body { color: rgb(1, 2, 3); }");
    lab.writeAnsi("other.htm", QStringLiteral("<html><head><title>Вторая</title></head><body>x</body></html>"));
    // third.htm is written as raw UTF-8 bytes and declares that set itself, while other.htm goes
    // through writeAnsi; the frame titles below check that both decode.
    const QByteArray utf8Page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Третья</title></head></html>").toUtf8();
    lab.writeBytes("third.htm", utf8Page);

    // The stylesheet is named 'Quest.CSS' and the file on disk is quest.css. Image c climbs to the
    // lab's parent folder, where nothing is served.
    ASSERT_TRUE(load("<html><head><link rel=stylesheet href=\"Quest.CSS\"></head><body>"
                     "<img id=a src=\"IMG\\Pic.PNG\"><img id=b src=\"img/pic.png\"><img id=c src=\"../pic.png\">"
                     "<iframe id=l src=\"Other.HTM\"></iframe><iframe id=t src=\"THIRD.htm\"></iframe>"
                     "</body></html>"));
    EXPECT_EQ(evaluate("document.getElementById('a').naturalWidth").toInt(), 4);
    EXPECT_EQ(evaluate("document.getElementById('b').naturalWidth").toInt(), 4);
    // Width 0 means the image did not load; '../pic.png' leaves the folder.
    EXPECT_EQ(evaluate("document.getElementById('c').naturalWidth").toInt(), 0);
    // The stylesheet's colour applied shows that the differently cased link was served.
    EXPECT_EQ(evaluate("getComputedStyle(document.body).color").toString(), "rgb(1, 2, 3)");

    // A page in a frame is a lab file served like the page: Windows-1251
    // unless it declares its own character set.
    const auto frameTitle = [this](const char* id) {
        return evaluate(QStringLiteral("document.getElementById('%1').contentDocument.title").arg(id)).toString();
    };
    EXPECT_TRUE(waitUntil([&] { return frameTitle("l") == QStringLiteral("Вторая"); }));
    EXPECT_TRUE(waitUntil([&] { return frameTitle("t") == QStringLiteral("Третья"); }));
}

TEST_F(HtmlViewTest, ReferencesToWhatIsNoRegularFileFailAtOnce)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(lab.file("good.png")));
    // A FIFO, a socket and a directory, all named like pictures. Opening a FIFO with no writer
    // blocks a reader, yet the load must still report within the wait.
    lab.makeFifo("pipe.png");
    lab.makeSocket("socket.png");
    ASSERT_TRUE(QDir(lab.path()).mkdir("folder.png"));
    lab.makeFifo("pipe.css");

    ASSERT_TRUE(load("<html><head><link rel=stylesheet href=\"pipe.css\"></head><body>"
                     "<img id=p src=\"pipe.png\"><img id=s src=\"socket.png\"><img id=f src=\"folder.png\">"
                     "<img id=g src=\"good.png\"></body></html>"));
    // The good picture loading proves that the page itself worked, so the zeros below come from
    // refusals.
    EXPECT_EQ(evaluate("document.getElementById('g').naturalWidth").toInt(), 4);
    for (const char* id : {"p", "s", "f"})
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('%1').naturalWidth").arg(id)).toInt(), 0) << id;
}

TEST_F(HtmlViewTest, PicturesAboveTheBoundAreNotServed)
{
    // A picture with zeros after its end, which decoders pass over.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    // A file of exactly MaxServedFileSize bytes is served; one byte more is refused.
    lab.writeOfSize("at-bound.png", platform::MaxServedFileSize, png);
    lab.writeOfSize("above-bound.png", platform::MaxServedFileSize + 1, png);
    // 64 × 1024³ = 68719476736 bytes, far above the bound.
    lab.writeOfSize("huge.png", qint64(64) * 1024 * 1024 * 1024, png);

    ASSERT_TRUE(load("<html><body><img id=a src=\"at-bound.png\"><img id=b src=\"above-bound.png\">"
                     "<img id=h src=\"huge.png\"></body></html>"));
    // -1 while the image is still incomplete, so the wait of up to 60 s ends only once the view
    // has decided; 0 afterwards means refused.
    const auto loadedWidth = [&](const char* id) {
        const QString script = QStringLiteral("(function () { var i = document.getElementById('%1');"
                                              " return i.complete ? i.naturalWidth : -1; })()")
                                   .arg(QString::fromLatin1(id));
        waitUntil([&] { return evaluate(script).toInt() >= 0; }, 60000);
        return evaluate(script).toInt();
    };
    EXPECT_EQ(loadedWidth("a"), 4);
    EXPECT_EQ(loadedWidth("b"), 0);
    EXPECT_EQ(loadedWidth("h"), 0);
}

TEST_F(HtmlViewTest, NoRequestLeavesTheMachine)
{
    QTcpServer server;
    // Listens on localhost only and counts every connection that reaches it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
    const QString remote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());

    // The page names a remote image and stylesheet, and the load must still report success.
    ASSERT_TRUE(load(QStringLiteral("<img id=r src=\"%1pic.png\"><link rel=stylesheet href=\"%1s.css\">")
                         .arg(remote)
                         .toLatin1()));
    EXPECT_EQ(evaluate("document.getElementById('r').naturalWidth").toInt(), 0);
    // Refused, the navigation ends at once; had it reached the server, it
    // would wait for an answer in vain.
    bool ended = false;
    // The server is the context object, so the connection goes away together with the server at
    // the end of the test.
    QObject::connect(viewer.View()->page(), &QWebEnginePage::loadingChanged, &server,
                     [&](const QWebEngineLoadingInfo& loading) {
                         // Any status other than started (succeeded, failed, stopped) ends the
                         // navigation.
                         ended = ended || loading.status() != QWebEngineLoadingInfo::LoadStartedStatus;
                     });
    evaluate(QStringLiteral("location.href = '%1page.htm'").arg(remote));
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    // None of the image, the stylesheet or the navigation reached the server.
    EXPECT_EQ(connections, 0);
}

TEST_F(HtmlViewTest, LargePageLoadsWhole)
{
    // Mostly a comment, so that the bytes travel in full without a long layout.
    QByteArray page = Ansi(QStringLiteral("<html><body><p>Начало</p><!--"));
    // 5 × 1024 × 1024 = 5242880 bytes of comment; the paragraph after it is found only if every
    // byte arrived.
    page += QByteArray(5 * 1024 * 1024, 'x');
    page += "--><p id=end>end</p></body></html>";
    ASSERT_TRUE(load(page));
    EXPECT_EQ(evaluate("document.getElementById('end').textContent").toString(), "end");
}

TEST_F(HtmlViewTest, KeysScrollTheFocusedViewAndANewPageStartsAtItsTop)
{
    // 400 paragraphs make the page much taller than the 400 px view, so every key below has room
    // to scroll.
    QByteArray tall = "<html><body>";
    for (int line = 0; line < 400; ++line) tall += "<p>line " + QByteArray::number(line) + "</p>";
    tall += "</body></html>";
    ASSERT_TRUE(load(tall));
    viewer.activateWindow();
    viewer.setFocus();
    ASSERT_TRUE(waitUntil([this] { return QApplication::focusWidget() == viewer.View()->focusProxy(); }));

    auto press = [](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &down);
        QApplication::sendEvent(QApplication::focusWidget(), &up);
    };
    // Down must scroll; PageDown then moves more than 100 px past that; PageUp comes back below
    // that mark, and Up goes above where Down left the page.
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([this] { return scrollTop() > 0; }));
    const int afterArrow = scrollTop();
    press(Qt::Key_PageDown);
    EXPECT_TRUE(waitUntil([&] { return scrollTop() > afterArrow + 100; }));
    press(Qt::Key_PageUp);
    EXPECT_TRUE(waitUntil([&] { return scrollTop() < afterArrow + 100; }));
    press(Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return scrollTop() < afterArrow; }));

    press(Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([this] { return scrollTop() > 100; }));
    // The same bytes loaded again form a new page that must start at its top, not keep the old
    // offset.
    ASSERT_TRUE(load(tall));
    EXPECT_EQ(scrollTop(), 0);
}

TEST_F(HtmlViewTest, ReferencesThatLeaveTheFolderLoadNothingAndLinksInsideLoad)
{
    TempDir outside;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The same blue picture lies both inside the lab and outside it, so a width of 4 could come
    // from either file.
    ASSERT_TRUE(picture.save(outside.file("secret.png")) && picture.save(lab.file("pic.png")));
    ASSERT_TRUE(QDir(outside.path()).mkdir("pics") && picture.save(outside.file("pics/secret.png")));
    // Absolute links out of the lab: one to a file, one to a folder.
    ASSERT_TRUE(QFile::link(outside.file("secret.png"), lab.file("out.png")));
    ASSERT_TRUE(QFile::link(outside.file("pics"), lab.file("outpics")));
    // A relative link that stays inside the lab and must still be followed.
    ASSERT_TRUE(QFile::link("pic.png", lab.file("in.png")));
    // A relative path from the lab to the outside file, such as '../other/secret.png', which
    // climbs out with '..'.
    const QString climb = QDir(lab.path()).relativeFilePath(outside.file("secret.png"));

    const struct {
        QString src;
        int width;
    } cases[] = {
        {"pic.png", 4},
        {"in.png", 4},
        {"out.png", 0},
        {"OUTPICS\\secret.png", 0},
        {climb, 0},
        {QString(climb).replace(u'/', u'\\'), 0},
        {outside.file("secret.png"), 0},
        {QStringLiteral("file://") + outside.file("secret.png"), 0},
        {"C:\\pic.png", 0},
    };
    QByteArray page = "<html><body>";
    for (int i = 0; i < int(std::size(cases)); ++i)
        page += QStringLiteral("<img id=i%1 src=\"%2\">").arg(i).arg(cases[i].src).toUtf8();
    ASSERT_TRUE(load(page + "</body></html>"));
    // Waits until every image is complete, so that a width of 0 below means refused and not still
    // loading.
    ASSERT_TRUE(waitUntil([this] { return evaluate("Array.from(document.images).every(i => i.complete)").toBool(); }));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('i%1').naturalWidth").arg(i)).toInt(), cases[i].width)
            << cases[i].src.toStdString();
}

TEST_F(HtmlViewTest, PageIsServedOnceAndThenNoLongerKept)
{
    QByteArray page = "<html><body><p id=p>kept?</p></body></html>";
    // Gives the array its own unshared buffer, so that isDetached below reflects only copies that
    // the view takes and later lets go.
    page.detach();
    ASSERT_TRUE(load(page));
    EXPECT_EQ(evaluate("document.getElementById('p').textContent").toString(), "kept?");
    // Only the caller holds the bytes once the view has read them.
    EXPECT_TRUE(waitUntil([&] { return page.isDetached(); }));
}

TEST_F(HtmlViewTest, BigResourcesArriveWhole)
{
    // Streamed from the file as the view reads it: a document of 8 MB in a
    // frame, mostly a comment so that the bytes travel without a long layout.
    QByteArray big = "<html><body><!--";
    // 8 × 1024 × 1024 = 8388608 bytes. The file is named in another case in the frame.
    big += QByteArray(8 * 1024 * 1024, 'x');
    big += "--><p id=end>end</p></body></html>";
    lab.writeBytes("big.htm", big);
    // load() is not used: the frame, not the outer page, is what the test waits for, for up to 60
    // s.
    viewer.LoadFromString("<html><body><iframe id=f src=\"BIG.htm\"></iframe></body></html>");
    EXPECT_TRUE(waitUntil([this] {
        return evaluate("(function(){ const d = document.getElementById('f').contentDocument;"
                        " const e = d && d.getElementById('end'); return e ? e.textContent : ''; })()")
                   .toString() == "end";
    }, 60000));
}

// LabRequestFile maps a request path that starts with '/' to a file inside the folder, or to an
// empty string. The cases check that case and separators are ignored, and that '..', directories,
// missing files, the bare root, links leading out, absolute paths, drive letters and share names
// all give nothing.
TEST(LabRequestFile, FindsFilesInsideTheFolderOnly)
{
    TempDir lab;
    TempDir outside;
    lab.writeBytes("img/pic.png", "p");
    lab.writeBytes("quest.css", "c");
    outside.writeBytes("secret.css", "s");
    outside.writeBytes("dir/secret.css", "s");
    ASSERT_TRUE(QFile::link(outside.file("secret.css"), lab.file("out.css")));
    ASSERT_TRUE(QFile::link(outside.file("dir"), lab.file("outdir")));
    ASSERT_TRUE(QFile::link("quest.css", lab.file("in.css")));
    // A link to a folder inside the lab is followed, as '/INIMG\pic.png' below shows.
    ASSERT_TRUE(QFile::link("img", lab.file("inimg")));
    const QByteArray absolute = "/" + outside.file("secret.css").toUtf8();
    const QByteArray climb = "/" + QDir(lab.path()).relativeFilePath(outside.file("secret.css")).toUtf8();
    const struct {
        const char* request;
        const char* found;  // relative to the folder; empty for none
    } cases[] = {
        {"/quest.css", "quest.css"},   {"/QUEST.Css", "quest.css"},     {"/img/pic.png", "img/pic.png"},
        {"/Img\\PIC.png", "img/pic.png"}, {"/img//pic.png", "img/pic.png"}, {"/../quest.css", ""},
        {"/img/../../x", ""},          {"/..\\quest.css", ""},          {"/img", ""},
        {"/missing.png", ""},          {"/", ""},
        {"/in.css", "in.css"},         {"/INIMG\\pic.png", "inimg/pic.png"},
        {"/out.css", ""},              {"/outdir/secret.css", ""},      {"/outdir", ""},
        {absolute.constData(), ""},    {climb.constData(), ""},         {"/C:/quest.css", ""},
        {"/c:quest.css", ""},          {"/\\\\server\\share\\quest.css", ""},
    };
    for (const auto& c : cases) {
        // The expected path carries the name as it is on disk, not as requested: '/QUEST.Css' must
        // give the lab's quest.css.
        const QString expected = *c.found ? lab.file(c.found) : QString();
        EXPECT_EQ(platform::LabRequestFile(lab.path(), c.request), expected) << c.request;
    }
}

}  // namespace
