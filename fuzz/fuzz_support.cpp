/*
 * Gives the fuzz targets a scratch folder of their own and the tools they build lab folders with.
 * ScratchFolder is made on first use, and every other path here lies below it. FreshFolder empties
 * a folder in place, so it can stay the current directory. SplitFiles cuts one input into named
 * files for WriteFiles to write, while WriteSmallFiles, MakeLinks and FreshLabBesideOutside lay
 * out fixed fixtures. Each failure goes through Fail, which aborts, and a message handler
 * installed when the program loads drops every Qt message except fatal ones.
 */
#include "fuzz_support.h"

#include "boxes.h"
#include "random.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzing {

namespace {

// The toolkit's warnings about odd names ("Broken filename passed to
// function") say nothing that a check does not; they would drown the output.
const QtMessageHandler previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                                   const QString& message) {
    // Only fatal messages are passed on to the handler that was there before; warnings and debug
    // output are dropped.
    if (type == QtFatalMsg) previousHandler(type, context, message);
});

}  // namespace

const QString& ScratchFolder()
{
    // Both statics are made on the first call only, so every caller shares one folder;
    // QTemporaryDir fills in the "XXXXXX" and removes the folder when it is destroyed at a normal
    // exit.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kivo-fuzz-XXXXXX"));
    // The comma expression only gives the conditional a QString type; Fail aborts before that
    // empty string could be used.
    static const QString path = folder.isValid() ? folder.path() : (Fail("no scratch folder"), QString());
    return path;
}

QString FreshFolder(const QString& name)
{
    // mkpath also succeeds when the folder already exists, so an existing folder is emptied rather
    // than made again, and a current directory pointing at it stays valid.
    const QString path = ScratchFolder() + u'/' + name;
    if (!QDir().mkpath(path)) Fail("cannot create", path);
    const QDir folder(path);
    // Hidden and System are included so that dot files, pipes and dangling links are listed too;
    // isDir follows links, so the isSymLink test keeps a link to a folder on the QFile::remove
    // branch.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // QDir::removeRecursively removes links themselves, not their targets.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                  : QFile::remove(entry.filePath());
        if (!removed) Fail("cannot remove", entry.filePath());
    }
    return path;
}

QString EnterFreshFolder(const QString& name)
{
    const QString path = FreshFolder(name);
    if (!QDir::setCurrent(path)) Fail("cannot enter", path);
    return path;
}

void WriteFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size())
        Fail("cannot write", path);
}

void WriteSmallFiles(const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        // Makes the parent folders first, e.g. "sub/Deep" for "sub/Deep/x.q"; its result is not
        // checked, and a failure here shows up when WriteFile cannot open the path.
        QDir().mkpath(QFileInfo(path).path());
        WriteFile(path, "x");
    }
}

void MakeLinks(const QString& folder, const QList<QPair<QString, QString>>& links)
{
    for (const auto& [target, link] : links) {
        const QByteArray path = QFile::encodeName(folder + u'/' + link);
        // The target is stored exactly as given, so a relative target is resolved from the link's
        // own folder: "../outside/secret.txt" placed in the lab reaches the scratch folder's
        // "outside".
        if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0) Fail("cannot link", link);
    }
}

LabBesideOutside FreshLabBesideOutside(const QString& outsideFile, QByteArrayView bytes)
{
    // Both folders are made directly in the scratch folder, so they are siblings and "../outside"
    // from the lab leads to this one.
    const QString outside = FreshFolder(QStringLiteral("outside"));
    WriteFile(outside + u'/' + outsideFile, bytes);
    return {FreshFolder(QStringLiteral("lab")), outside};
}

bool WithinFolder(const QString& canonicalFolder, const QString& path)
{
    // canonicalFilePath is empty for a missing path, a dangling link or a link loop, and an empty
    // string matches neither test; the added "/" stops a sibling such as "lab2" from passing as
    // inside "lab".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical == canonicalFolder || canonical.startsWith(canonicalFolder + u'/');
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts as one, while a dangling link or a
    // loop fails stat and gives false.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList EntriesBelow(const QString& folder)
{
    QStringList entries;
    const QDir root(folder);
    // Subdirectories is set without FollowSymlinks, so links to folders are listed but never
    // entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries.append(root.relativeFilePath(it.next()));
    // Sorted so that callers can compare whole lists with ==.
    entries.sort();
    return entries;
}

namespace {

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own "_"; "a/b"
// becomes "a_b". Empty, "." and ".." become "_", so a name never means the folder itself or its
// parent.
QString safeName(QByteArrayView raw)
{
    QString name;
    for (const char c : raw.first(std::min<qsizetype>(raw.size(), 64))) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        name += kept ? QChar(c) : QChar(u'_');
    }
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("_");
    return name;
}

// Where the next marker line from a place on starts: at the very start of the
// input or after an LF; -1 when none follows.
qsizetype nextMarkerLine(QByteArrayView input, qsizetype from)
{
    // Position 0 counts as a line start, so a marker on the very first line is found.
    const bool lineStart = from == 0 || input[from - 1] == '\n';
    if (lineStart && input.sliced(from).startsWith(QByteArrayView("@@ "))) return from;
    // The match starts at the LF, so one is added to return the position of "@@".
    const qsizetype found = input.indexOf(QByteArrayView("\n@@ "), from);
    return found < 0 ? -1 : found + 1;
}

}  // namespace

QList<InputFile> SplitFiles(QByteArrayView input, const QString& firstName)
{
    constexpr qsizetype MarkerSize = 3;  // "@@ "
    constexpr int MaxFiles = 32;
    QList<InputFile> files;
    QString name = firstName;
    for (qsizetype at = 0;;) {
        // Once 31 files are collected, no further markers are searched for, so the rest of the
        // input, marker lines included, becomes the 32nd file.
        const qsizetype marker = files.size() + 1 < MaxFiles ? nextMarkerLine(input, at) : -1;
        if (marker < 0) {
            files.append({name, input.sliced(at).toByteArray()});
            return files;
        }
        // The LF before a marker line belongs to the marker.
        if (marker > 0) files.append({name, input.sliced(at, std::max(at, marker - 1) - at).toByteArray()});
        const qsizetype nameStart = marker + MarkerSize;
        const qsizetype lineEnd = input.indexOf('\n', nameStart);
        const qsizetype nameEnd = lineEnd < 0 ? input.size() : lineEnd;
        name = safeName(input.sliced(nameStart, nameEnd - nameStart));
        // The std::min keeps at within the input when the name line has no LF, and the last file
        // is then empty.
        at = std::min(nameEnd + 1, input.size());
    }
}

void WriteFiles(const QString& folder, const QList<InputFile>& files)
{
    for (const InputFile& file : files) WriteFile(folder + u'/' + file.name, file.bytes);
}

void QuietLab()
{
    // The seed is set again on each call, so every input starts from the same random numbers.
    platform::LabRandom().Seed(20240601);
    // The static makes sure the hook is installed only once; the hook answers each request by
    // doing nothing.
    static const bool hooked = (platform::SetBoxHook([](const platform::BoxRequest&) {}), true);
    (void)hooked;
}

void Fail(const char* what, const QString& detail)
{
    // The detail is converted with the local 8-bit encoding, so stderr gets bytes in the locale's
    // encoding.
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

}  // namespace fuzzing
