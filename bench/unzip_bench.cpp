// Unpacking a lab package: ours on all cores and on one thread, beside 7z and
// unzip unpacking the same archive. The package is made once per run.

#include "bench_support.h"
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <zip.h>

namespace {

// A function-local static, made on first use and, with QTemporaryDir's default, removed with its
// packages and the output folder at program exit.
QTemporaryDir& WorkFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Cheap deterministic numbers for the contents.
class Sequence {
public:
    // Each step is a 32-bit xorshift with shifts 13, 17 and 5; a zero state would stay zero, so
    // the seed is multiplied and 1 added, which moves seed 0 to state 1.
    explicit Sequence(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    quint32 m_state;
};

// An information page: HTML of words from a small vocabulary, about as
// compressible as the lab texts.
QByteArray Page(int bytes, quint32 seed)
{
    // The Cyrillic words are several bytes each in the UTF-8 source, which sets how far a page's
    // bytes compress.
    static const char* const words[] = {"световод", "излучение", "мощность", "длина", "волны", "ток", "накачки",
                                        "лазер", "диод", "спектр", "the", "fibre", "mode", "loss", "dB", "мВт",
                                        "при", "и", "в", "на", "измерение", "ватт-амперная", "характеристика"};
    Sequence random(seed);
    QByteArray text("<html><body>\r\n");
    text.reserve(bytes + 64);
    while (text.size() < bytes) {
        text += "<p>";
        // 3 plus a remainder from 0 to 11 gives 3 to 14 words per paragraph.
        for (int i = 3 + int(random.next() % 12); i > 0; --i) {
            // sizeof words / sizeof *words counts the 23 entries.
            text += words[random.next() % (sizeof words / sizeof *words)];
            text += ' ';
        }
        text += QByteArray::number(random.next() % 1000) + "</p>\r\n";
    }
    // Paragraphs are appended until the size is reached or passed, then cut to exactly that many
    // bytes, possibly in the middle of a word or tag.
    text.truncate(bytes);
    return text;
}

// A picture: smooth rows with noise, which deflates poorly.
QByteArray Picture(int bytes, quint32 seed)
{
    Sequence random(seed);
    QByteArray data(bytes, Qt::Uninitialized);
    // A slow ramp (i / 3 plus i >> 10) plus six bits of noise (0 to 63), wrapped to a byte: at i =
    // 3000 the ramp is 1000 + 2 = 1002 before the noise.
    for (int i = 0; i < bytes; ++i) data[i] = char((i / 3 + (i >> 10)) + (random.next() & 0x3F));
    return data;
}

// 501 files (21 for the small package): the lab description, then pages
// and pictures, three fifths of the bytes in pages.
QString MakePackage(int megabytes)
{
    const QString path = WorkFolder().filePath(QStringLiteral("package-%1.lwz").arg(megabytes));
    // Packages under 10 MiB get 21 files, larger ones 501.
    const int files = megabytes < 10 ? 21 : 501;
    const qint64 total = qint64(megabytes) << 20;
    // Every fifth index is a picture: 500 files after the description give 100 pictures and 400
    // pages, 20 give 4 and 16.
    const int pictures = (files - 1) / 5, pages = files - 1 - pictures;
    // For 226 MiB (236978176 bytes) each page is 355467 bytes and each picture 947912; for 2 MiB,
    // 78643 and 209715.
    const int pageSize = int(total * 3 / 5 / pages), pictureSize = int(total * 2 / 5 / pictures);
    // The description comes first and is much shorter than the rest, so the total is a little
    // under the size asked for.
    std::vector<QByteArray> contents{QByteArray("[Header]\r\nTitle=Bench\r\n")};
    std::vector<QByteArray> names{"lab/labwork.lbw"};
    for (int i = 1; i < files; ++i) {
        const bool picture = i % 5 == 0;
        contents.push_back(picture ? Picture(pictureSize, quint32(i)) : Page(pageSize, quint32(i)));
        names.push_back((picture ? "pics/p" : "docs/d") + QByteArray::number(i) + (picture ? ".bmp" : ".htm"));
    }
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) qFatal("cannot create %s", qPrintable(path));
    for (size_t i = 0; i < contents.size(); ++i) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it at zip_close, so
        // contents must outlive the close, as it does here.
        zip_source_t* source = zip_source_buffer(archive, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
        if (zip_file_add(archive, names[i].constData(), source, 0) < 0) qFatal("%s", zip_strerror(archive));
    }
    if (zip_close(archive) != 0) qFatal("%s", zip_strerror(archive));
    return path;
}

const QString& Package(int megabytes)
{
    // std::map nodes never move, so the returned reference stays valid while other sizes are
    // added; each package is made once per run.
    static std::map<int, QString> made;
    auto found = made.find(megabytes);
    if (found == made.end()) found = made.emplace(megabytes, MakePackage(megabytes)).first;
    return found->second;
}

// Runs unpack(archive, folder) into a fresh folder each iteration; making
// and removing the folder is not timed.
void UnpackEachIteration(benchmark::State& state, int megabytes,
                         const std::function<void(const QString&, const QString&)>& unpack)
{
    const QString& archive = Package(megabytes);
    const QString folder = WorkFolder().filePath(QStringLiteral("out"));
    for (auto _ : state) {
        // Clearing and making the folder falls outside the timed part; only unpack is measured.
        state.PauseTiming();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        state.ResumeTiming();
        unpack(archive, folder);
    }
    QDir(folder).removeRecursively();
}

void Ours(benchmark::State& state, int megabytes, int threads)
{
    UnpackEachIteration(state, megabytes, [&state, threads](const QString& archive, const QString& folder) {
        platform::TUnZip unzip;
        unzip.ArchiveFile = archive;
        unzip.ExtractDir = folder;
        // 0 for "ours", 1 for "ours_1thread", as registered below.
        unzip.Threads = threads;
        if (!unzip.Extract().Ok()) state.SkipWithError("unpacking failed");
    });
}

void Tool(benchmark::State& state, int megabytes, const QString& program,
          const std::function<QStringList(const QString&, const QString&)>& arguments)
{
    UnpackEachIteration(state, megabytes, [&](const QString& archive, const QString& folder) {
        QProcess process;
        // The tool's listing would otherwise mix with the benchmark's report.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments(archive, folder));
        // No timeout; a program that cannot start also makes waitForFinished return false, which
        // skips the figure.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) state.SkipWithError("the tool failed");
    });
}

const bool registered = [] {
    // Packages of 2 and 226 MiB, or only 2 under BENCH_SMOKE.
    for (int size : bench::Sizes({2, 226})) {
        bench::Register("unzip", size, "ours", [](benchmark::State& state, int mb) { Ours(state, mb, 0); });
        bench::Register("unzip", size, "ours_1thread", [](benchmark::State& state, int mb) { Ours(state, mb, 1); });
        bench::Register("unzip", size, "7z_x", [](benchmark::State& state, int mb) {
            Tool(state, mb, QStringLiteral("7z"), [](const QString& archive, const QString& folder) {
                // "x" keeps the folders inside the archive, "-y" answers yes to every prompt, and
                // 7z wants the output folder joined to "-o" with no space.
                return QStringList{"x", "-y", "-o" + folder, archive};
            });
        });
        bench::Register("unzip", size, "unzip_j", [](benchmark::State& state, int mb) {
            Tool(state, mb, QStringLiteral("unzip"), [](const QString& archive, const QString& folder) {
                // "-j" drops the folders inside the archive, so every file lands directly in the
                // output folder; "-o" overwrites and "-q" quiets.
                return QStringList{"-q", "-o", "-j", archive, "-d", folder};
            });
        });
    }
    return true;
}();

}  // namespace
