// What building a page costs in memory: the growth of the program's peak
// resident size while the page of one big file is built (an information
// document, a range question file; up to the largest file that a page is
// built from), while an information page is built and shown in the HTML
// view, and while a quiz of files of bare line ends (16 MiB of CRs each,
// millions of empty right-answer lines) is built and marked. Floor: the size
// of the files; the aim is at most twice it. A quiz whose files together pass
// the bound of one page is refused at the file that passes it, so its second
// floor is what the build reads before that.
//
// The figures are mebibytes, reported as the iteration's manual time (one
// "millisecond" for each mebibyte) with the label "MiB", which
// scripts/bench.sh prints as the unit.

#include "bench_support.h"

#include "errors.h"
#include "htmlview.h"
#include "inifile.h"
#include "testfiles.h"
#include "uClasses.h"

#include <QFile>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A text of exactly the given size: the head, lines of the body (the first
// one indented to make up the size), the foot.
QByteArray textOfSize(qint64 size, const QByteArray& head, const QByteArray& line, const QByteArray& foot)
{
    const qint64 body = size - head.size() - foot.size();
    QByteArray text = head + QByteArray(body % line.size(), ' ');
    text.reserve(size);
    for (qint64 lines = body / line.size(); lines > 0; --lines) text.append(line);
    return text + foot;
}

// An information document in Windows-1251 with LF line ends (each becomes CR LF on the page).
QByteArray document(qint64 size)
{
    return textOfSize(size,
                      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1251\">"
                      "</head><body>\n",
                      "<p>Mode field diameter of a single-mode fibre, line of the lab text.</p>\n", "</body></html>\n");
}

// A range question file whose page fragment makes up nearly all of it.
QByteArray rangeFile(qint64 size)
{
    return textOfSize(size, "a=RAND()\r\n<!--END-->\r\n",
                      "<p>Which mode does the fibre carry? <input type=radio name=q1 value=a> one</p>\r\n",
                      "<!--END-->\r\nq1=a\r\n");
}

// The peak resident size so far, in kibibytes.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sets the peak back to the present resident size, after handing the free
// heap back to the system (so that no earlier free memory serves the
// measured work); false when the system cannot.
bool resetPeak()
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// A lab folder with one information and one examination chapter, on files of the given size.
class Lab {
public:
    explicit Lab(qint64 size)
    {
        folder.writeBytes(QStringLiteral("doc.htm"), document(size));
        folder.writeBytes(QStringLiteral("c001.q001.range.q"), rangeFile(size));
        folder.writeAnsi(QStringLiteral("labwork.lbw"), QStringLiteral("[Info]\nType=Information\nDocument=doc.htm\n"
                                                                       "[Quiz]\nType=Examination\nIdentifier=1\n"
                                                                       "Questions=1\nHeading=Quiz\n"));
        ini = std::make_unique<platform::TIniFile>(folder.file(QStringLiteral("labwork.lbw")));
    }

    testing_support::TempDir folder;
    std::unique_ptr<platform::TIniFile> ini;
};

// Builds the page of a chapter, and with view also shows it, as the menu
// does; the growth of the peak in mebibytes.
double measure(int mebibytes, const QString& section, bool view)
{
    const Lab lab(mebibytes * MiB);
    testing_support::CurrentDir inLab(lab.folder.path());
    const std::unique_ptr<TChapter> chapter =
        section == u"Info" ? std::unique_ptr<TChapter>(std::make_unique<TInfoChapter>(section, lab.ini.get()))
                           : std::make_unique<TTaskChapter>(section, lab.ini.get());
    std::unique_ptr<platform::THTMLViewer> viewer;
    bool loaded = false;
    if (view) {
        // The renderer's start, once per run, is not the page's cost.
        viewer = std::make_unique<platform::THTMLViewer>();
        viewer->resize(800, 600);
        viewer->show();
        QObject::connect(viewer.get(), &platform::THTMLViewer::PageLoaded, [&](bool ok) { loaded = ok; });
        viewer->LoadFromString("<html><body><p>warm-up</p></body></html>");
        testing_support::WaitFor([&] { return loaded; }, 60000);
        loaded = false;
    }
    if (!resetPeak()) return -1;
    const long before = peakKiB();
    {
        QByteArray html;
        chapter->GetHTML(html);
        if (view) {
            viewer->LoadFromString(html);
            html.clear();
            if (!testing_support::WaitFor([&] { return loaded; }, 300000)) return -1;
        }
    }
    return double(peakKiB() - before) / 1024;
}

// A variant file of a question: the separator, and bare CRs up to the size.
QByteArray bareLineEnds(qint64 size)
{
    QByteArray text = "<!--END-->\r";
    text.append(size - text.size(), '\r');
    return text;
}

constexpr qint64 BareLineEndsFileSize = 16 * MiB;

// Builds and marks a quiz of that many questions, each a file of bare line
// ends; the growth of the peak in mebibytes.
double measureBareLineEndsQuiz(int files)
{
    testing_support::TempDir folder;
    folder.writeAnsi(QStringLiteral("labwork.lbw"),
                     QStringLiteral("[Quiz]\nType=Examination\nIdentifier=1\nQuestions=%1\nHeading=Quiz\n").arg(files));
    for (int question = 1; question <= files; ++question)
        folder.writeBytes(QString::asprintf("c001.q%03d.v.q", question), bareLineEnds(BareLineEndsFileSize));
    platform::TIniFile ini(folder.file(QStringLiteral("labwork.lbw")));
    testing_support::CurrentDir inLab(folder.path());
    TTaskChapter quiz(QStringLiteral("Quiz"), &ini);
    if (!resetPeak()) return -1;
    const long before = peakKiB();
    {
        QByteArray html;
        try {
            quiz.GetHTML(html);
        } catch (const platform::EFOpenError&) {  // past the bound of one page
        }
        benchmark::DoNotOptimize(quiz.Check({QStringLiteral("q1=a"), QString()}));
    }
    return double(peakKiB() - before) / 1024;
}

double bareLineEndsFilesSize(int files) { return double(files * BareLineEndsFileSize) / MiB; }

// The files that the build reads: those within the bound of one page, and
// the one that would pass it, whose size shows before it is read.
double bareLineEndsFilesRead(int files)
{
    return double(std::min<qint64>(files * BareLineEndsFileSize, MaxPageFileSize)) / MiB;
}

// Mebibytes as manual times (see the head of the file), so registered here
// rather than through bench::Register; the names follow its rule.
void registerMebibytes(const std::string& step, int mebibytes, const std::string& what,
                       std::function<double(int)> figure)
{
    const std::string name = step + "/" + std::to_string(mebibytes) + "/" + what;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            double value = -1;
            try {
                value = figure(mebibytes);
            } catch (const std::exception& error) {
                return state.SkipWithError(error.what());
            }
            if (value < 0) return state.SkipWithError("the peak cannot be reset, or the page did not load");
            state.SetIterationTime(value / 1000);
        }
        state.SetLabel("MiB");
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

double fileSizeFloor(int mebibytes) { return mebibytes; }

const bool registered = [] {
    static_assert(MaxPageFileSize % MiB == 0);
    for (const int mebibytes : bench::Sizes({1, int(MaxPageFileSize / MiB)})) {
        registerMebibytes("pagememory_info", mebibytes, "ours",
                          [](int n) { return measure(n, QStringLiteral("Info"), false); });
        registerMebibytes("pagememory_info", mebibytes, "file_size", fileSizeFloor);
        registerMebibytes("pagememory_range", mebibytes, "ours",
                          [](int n) { return measure(n, QStringLiteral("Quiz"), false); });
        registerMebibytes("pagememory_range", mebibytes, "file_size", fileSizeFloor);
        registerMebibytes("pagememory_view", mebibytes, "ours",
                          [](int n) { return measure(n, QStringLiteral("Info"), true); });
        registerMebibytes("pagememory_view", mebibytes, "file_size", fileSizeFloor);
    }
    for (const int files : bench::Sizes({1, 3})) {
        registerMebibytes("pagememory_crquiz", files, "ours", measureBareLineEndsQuiz);
        registerMebibytes("pagememory_crquiz", files, "files_size", bareLineEndsFilesSize);
        registerMebibytes("pagememory_crquiz", files, "files_read", bareLineEndsFilesRead);
    }
    return true;
}();

}  // namespace
