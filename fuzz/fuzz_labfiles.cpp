// The look-up of lab file names, in a lab folder with case twins, a unique
// name in other case, Cyrillic names, subfolders, links inside and out, a
// dangling link, a link loop and a pipe: whatever the name, what it finds lies
// inside the folder, a file is a file, and a name that leaves the folder
// finds nothing.

#include "fuzz_support.h"
#include "labfiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

using namespace platform;

namespace {

// The lab's path as FreshLabBesideOutside returns it; it is set once in makeLab and used by every
// look-up, both as the explicit folder and as the current directory.
QString labFolder;
QString labRoot;  // its canonical path

// The order matters: files and subfolders come before the links, since "sub/link_back" can only be
// made once "sub" exists. The result is a fixture with case twins, Cyrillic names, links that lead
// inside and outside, a dangling link, a self-loop and a pipe.
void makeLab()
{
    const auto [lab, outside] = fuzzing::FreshLabBesideOutside(QStringLiteral("secret.txt"), "secret");
    labFolder = lab;
    const QStringList files = {
        QStringLiteral("labwork.lbw"),  QStringLiteral("Readme.TXT"),       QStringLiteral("twin.txt"),
        QStringLiteral("TWIN.txt"),     QStringLiteral("Пример.htm"),       QStringLiteral("c001.q001.v1.q"),
        QStringLiteral("C001.Q001.V2.q"), QStringLiteral("c001.q002.range.q"), QStringLiteral("sub/Inner.htm"),
        QStringLiteral("sub/inner.HTM"), QStringLiteral("sub/Deep/x.q"),    QStringLiteral("Папка/Файл.txt"),
    };
    fuzzing::WriteSmallFiles(labFolder, files);
    fuzzing::MakeLinks(labFolder, {{QStringLiteral("Readme.TXT"), QStringLiteral("link_in")},
                                   {QStringLiteral("sub"), QStringLiteral("link_sub")},
                                   {QStringLiteral("../outside/secret.txt"), QStringLiteral("link_out")},
                                   {outside, QStringLiteral("link_dir_out")},
                                   {QStringLiteral("nowhere"), QStringLiteral("link_dangling")},
                                   {QStringLiteral("link_loop"), QStringLiteral("link_loop")},
                                   {QStringLiteral("../lab/twin.txt"), QStringLiteral("sub/link_back")}});
    // A pipe is neither a regular file nor a folder, so checkFound expects isFile to be false for
    // it.
    if (::mkfifo(QFile::encodeName(labFolder + QStringLiteral("/pipe")).constData(), 0600) != 0)
        fuzzing::Fail("cannot make a pipe");
    // This is computed after every entry exists; WithinFolder compares canonical paths, so links
    // in the temporary path do not hide a path that lies inside.
    labRoot = QFileInfo(labFolder).canonicalFilePath();
    // Entering the lab makes a default LabFolder() and LabFilePath resolve against the same folder
    // as the explicit one, and checkLookUp compares the two.
    if (!QDir::setCurrent(labFolder)) fuzzing::Fail("cannot enter", labFolder);
}

// Backslashes count as slashes. The result is true for an absolute path, an ASCII drive prefix
// such as "C:", or any ".." component: "sub\..\x" becomes "sub/../x" and is true, while "a..b" is
// false.
bool leavesFolder(const QString& value)
{
    const QString name = QString(value).replace(u'\\', u'/');
    return name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':' && name[0].unicode() < 128 && name[0].isLetter()) ||
           name.split(u'/').contains(QStringLiteral(".."));
}

// For an Inside result the path, with links followed, must lie within labRoot, and isFile must
// agree with stat, so a folder or the pipe must report false; Missing and Refused carry no path
// and no file.
void checkFound(const LabFileName& found, const QString& value)
{
    switch (found.status) {
    case LabFileStatus::Inside:
        FUZZ_CHECK(fuzzing::WithinFolder(labRoot, found.path), value + QStringLiteral(" -> ") + found.path);
        FUZZ_CHECK(found.isFile == fuzzing::IsRegularFile(found.path), value + QStringLiteral(" -> ") + found.path);
        break;
    case LabFileStatus::Missing:
    case LabFileStatus::Refused:
        FUZZ_CHECK(found.path.isEmpty() && !found.isFile, value);
        break;
    }
}

void checkLookUp(const QString& value)
{
    // Being local, the folder and whatever it keeps are made anew for each input.
    const LabFolder folder(labFolder);
    const LabFileName found = folder.Find(value);
    checkFound(found, value);
    // A name that leaves the folder must be Refused, not merely Missing, even when its target
    // exists, as "../outside/secret.txt" does.
    if (leavesFolder(value)) FUZZ_CHECK(found.status == LabFileStatus::Refused, value);

    // The same look-up against the current directory.
    const LabFileName here = LabFolder().Find(value);
    // Only the status and isFile have to agree here; the path from the current-directory look-up
    // is held against LabFilePath below.
    FUZZ_CHECK(here.status == found.status && here.isFile == found.isFile,
               value + QStringLiteral(": %1 %2 / %3 %4").arg(int(found.status)).arg(found.path).arg(int(here.status)).arg(here.path));
    const QString path = LabFilePath(value);
    if (found.status == LabFileStatus::Inside) FUZZ_CHECK(path == here.path, value + QStringLiteral(" -> ") + path);
    // Whatever path a refused name yields must not exist, so a refused name cannot be reached
    // through LabFilePath either.
    if (found.status == LabFileStatus::Refused) FUZZ_CHECK(!QFileInfo::exists(path), value + QStringLiteral(" -> ") + path);

    QStringList matching = folder.Matching(value);
    FUZZ_CHECK(std::is_sorted(matching.begin(), matching.end()), value);
    // On a sorted list, adjacent_find finding nothing means there are no duplicates.
    FUZZ_CHECK(std::adjacent_find(matching.begin(), matching.end()) == matching.end(), value);
    for (const QString& name : matching) {
        FUZZ_CHECK(!name.contains(u'/'), name);
        const LabFileName listed = folder.Listed(name);
        FUZZ_CHECK(listed.status != LabFileStatus::Missing, name);
        checkFound(listed, name);
    }
    // Once listed, the folder answers from its listing, and answers alike.
    const LabFileName again = folder.Find(value);
    // Unlike the comparison with the current-directory look-up, the path has to match here too.
    FUZZ_CHECK(again.status == found.status && again.path == found.path && again.isFile == found.isFile, value);

    // "." and ".." are taken as they stand, whatever comes before them.
    const QString resolved = ResolveInFolder(labFolder, value);
    const QStringList components = QString(value).replace(u'\\', u'/').split(u'/');
    // lstat does not follow links, so a resolved dangling link or the self-loop still counts as
    // existing.
    if (!resolved.isEmpty() && !components.contains(QStringLiteral(".")) && !components.contains(QStringLiteral(".."))) {
        struct stat info {};
        FUZZ_CHECK(::lstat(QFile::encodeName(resolved).constData(), &info) == 0, value + QStringLiteral(" -> ") + resolved);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once before any input, so every input is looked up in the same lab.
    makeLab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Invalid UTF-8 bytes decode to replacement characters, so every input yields a name to look
    // up.
    checkLookUp(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
