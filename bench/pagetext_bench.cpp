// The text of an information page from its document (read from the lab
// folder, line ends made CR LF, the read form inserted). Floor: copying the
// document's bytes.

#include "bench_support.h"

#include "inifile.h"
#include "testfiles.h"
#include "uClasses.h"

#include <QFile>
#include <map>
#include <memory>

namespace {

// A document of about the given size in Windows-1251 with LF line ends, the
// body's end at its foot.
QByteArray document(int megabytes)
{
    const QByteArray line = "<p>Mode field diameter of a single-mode fibre, line of the lab text.</p>\n";
    QByteArray text = "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1251\">"
                      "</head><body>\n";
    text.reserve(megabytes * 1024 * 1024 + 64);
    while (text.size() < megabytes * 1024 * 1024) text.append(line);
    return text + "</body></html>\n";
}

class DocumentFolder {
public:
    explicit DocumentFolder(int megabytes) : bytes(document(megabytes))
    {
        folder.writeBytes(QStringLiteral("doc.htm"), bytes);
        folder.writeAnsi(QStringLiteral("labwork.lbw"), QStringLiteral("[Info]\nType=Information\nDocument=doc.htm\n"));
        ini = std::make_unique<platform::TIniFile>(folder.file(QStringLiteral("labwork.lbw")));
    }

    QByteArray bytes;
    testing_support::TempDir folder;
    std::unique_ptr<platform::TIniFile> ini;
};

DocumentFolder& documentFolder(int megabytes)
{
    static std::map<int, std::unique_ptr<DocumentFolder>> folders;
    auto& folder = folders[megabytes];
    if (!folder) folder = std::make_unique<DocumentFolder>(megabytes);
    return *folder;
}

void pageText(benchmark::State& state, int megabytes)
{
    DocumentFolder& lab = documentFolder(megabytes);
    testing_support::CurrentDir inLab(lab.folder.path());
    TInfoChapter chapter(QStringLiteral("Info"), lab.ini.get());
    QByteArray html;
    for (auto _ : state) {
        chapter.GetHTML(html);
        benchmark::DoNotOptimize(html.data());
    }
}

void copyBytes(benchmark::State& state, int megabytes)
{
    const QByteArray& bytes = documentFolder(megabytes).bytes;
    for (auto _ : state) {
        QByteArray copy(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

const bool registered = [] {
    for (const int megabytes : bench::Sizes({3, 20})) {
        bench::Register("pagetext", megabytes, "ours", pageText);
        bench::Register("pagetext", megabytes, "copy", copyBytes);
    }
    return true;
}();

}  // namespace
