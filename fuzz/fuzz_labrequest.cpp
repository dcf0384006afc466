// The lab pages' request look-up: the file that a request of a page names in
// a lab folder (with case twins, subfolders, links inside and out, a dangling
// link, a link loop, a pipe and a folder that is named like a page), and the
// content type of what is served. An input is the request path, then after
// the first line feed the first bytes of a document. Whatever the request,
// what it finds is a regular file inside the folder, and a request that
// leaves the folder finds nothing; an HTML document that declares no
// character set of its own is served as Windows-1251, and nothing else gets
// a character set from the rule.

#include "fuzz_support.h"
#include "htmlview_scheme.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <sys/stat.h>

using namespace platform;

namespace {

QString labFolder;
QString labRoot;  // its canonical path

void makeLab()
{
    const auto [lab, outside] = fuzzing::FreshLabBesideOutside(QStringLiteral("secret.htm"), "<html></html>");
    labFolder = lab;
    const QStringList files = {
        QStringLiteral("quest.css"),     QStringLiteral("Page.HTM"),      QStringLiteral("twin.htm"),
        QStringLiteral("TWIN.htm"),      QStringLiteral("Рисунок.png"),   QStringLiteral("img/pic.PNG"),
        QStringLiteral("img/Deep/x.jpg"), QStringLiteral("noext"),        QStringLiteral("Папка/Файл.html"),
    };
    fuzzing::WriteSmallFiles(labFolder, files);
    QDir().mkpath(labFolder + QStringLiteral("/folder.htm"));
    fuzzing::MakeLinks(labFolder, {{QStringLiteral("quest.css"), QStringLiteral("link_in.css")},
                                   {QStringLiteral("img"), QStringLiteral("link_img")},
                                   {QStringLiteral("../outside/secret.htm"), QStringLiteral("link_out.htm")},
                                   {outside, QStringLiteral("link_dir_out")},
                                   {QStringLiteral("nowhere.htm"), QStringLiteral("link_dangling.htm")},
                                   {QStringLiteral("link_loop.htm"), QStringLiteral("link_loop.htm")}});
    if (::mkfifo(QFile::encodeName(labFolder + QStringLiteral("/pipe.htm")).constData(), 0600) != 0)
        fuzzing::Fail("cannot make a pipe");
    labRoot = QFileInfo(labFolder).canonicalFilePath();
    // The look-up names its folder: the current directory is another one.
    if (!QDir::setCurrent(outside)) fuzzing::Fail("cannot enter", outside);
}

// A request that names a place outside the folder, whatever is there.
bool leavesFolder(const QString& request)
{
    const QString name = QString(request).replace(u'\\', u'/');
    const QString relative = name.startsWith(u'/') ? name.mid(1) : name;
    return relative.startsWith(u'/') ||
           (relative.size() >= 2 && relative[1] == u':' && relative[0].unicode() < 128 && relative[0].isLetter()) ||
           relative.split(u'/').contains(QStringLiteral(".."));
}

void checkRequest(const QString& request)
{
    const QString found = LabRequestFile(labFolder, request);
    if (found.isEmpty()) return;
    FUZZ_CHECK(fuzzing::WithinFolder(labRoot, found), request + QStringLiteral(" -> ") + found);
    FUZZ_CHECK(fuzzing::IsRegularFile(found), request + QStringLiteral(" -> ") + found);
    FUZZ_CHECK(!leavesFolder(request), request + QStringLiteral(" -> ") + found);
}

bool isHeaderText(const QByteArray& value)
{
    for (const char c : value)
        if (c < 0x21 || c > 0x7e) return false;
    return !value.isEmpty();
}

void checkContentType(const QString& fileName, const QByteArray& head)
{
    static const QByteArray suffix = ";charset=windows-1251";
    const QByteArray type = LabContentType(fileName, head);
    FUZZ_CHECK(isHeaderText(type), fileName + QStringLiteral(": ") + QString::fromLatin1(type));
    const bool html = type.startsWith("text/html");
    // The rule adds its character set only to HTML, and at most once.
    FUZZ_CHECK(!type.endsWith(suffix) || html, fileName);
    FUZZ_CHECK(type.count(';') <= 1, fileName + QStringLiteral(": ") + QString::fromLatin1(type));
    // A document that never names a character set declares none.
    if (html && !head.toLower().contains("charset"))
        FUZZ_CHECK(type.endsWith(suffix), fileName + QStringLiteral(": ") + QString::fromLatin1(type));
    // The name decides the type: the same name with another head differs at most by the character set.
    const QByteArray plain = LabContentType(fileName, QByteArrayView("<meta charset=utf-8>"));
    FUZZ_CHECK(type == plain || type == plain + suffix, fileName + QStringLiteral(": ") + QString::fromLatin1(type));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeLab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString request = QString::fromUtf8(input.left(lineEnd < 0 ? input.size() : lineEnd));
    const QByteArray head = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    checkRequest(request);
    // The content type is asked for names that files have: a name holds no
    // NUL (Qt's MIME database reads past its tables on one).
    if (!request.contains(QChar(0))) {
        checkContentType(request, head);
        checkContentType(QFileInfo(request).fileName(), head);
    }
    return 0;
}
