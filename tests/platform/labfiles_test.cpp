/*
 * Tests how Windows-style names map to entries on a case-sensitive file system through
 * LabFilePath, LabFileDisplayName, ResolveInFolder, OpenRegularFile and the Matching, Find and
 * Listed methods of LabFolder. Each fixture fills a TempDir and makes it the current folder
 * through CurrentDir for the fixture's lifetime. Relative names, and a LabFolder built without a
 * path, therefore resolve there. HostileNamesTest adds a second folder outside the lab and links
 * that point in and out, to check that names leaving the lab never open anything.
 */
#include "labfiles.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>

using namespace platform;
using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

class LabFilesTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before here takes its path.
    LabFilesTest() : here(dir.path())
    {
        // The set includes case twins (twin.txt and TWIN.txt), an exact name beside a case
        // variant, and variant names for the mask test. Writing c001.q001.vDir.q/inner makes
        // c001.q001.vDir.q a folder.
        for (const char* name : {"schema.ini", "Schema.GIF", "схема.bmp", "pics/scheme.bmp", "twin.txt", "TWIN.txt",
                                 "Exact.txt", "exact.TXT", "c001.q001.vA.q", "C001.Q001.VB.Q", "c001.q001.v.q",
                                 "c001.q0010.vA.q", "c001.q001.vDir.q/inner"})
            dir.writeBytes(QString::fromUtf8(name), "x");
    }
    TempDir dir;
    CurrentDir here;
};

TEST_F(LabFilesTest, NamesWrittenOnWindowsFindTheirFiles)
{
    // Backslashes become slashes, and each path component is matched without case. An unmatched
    // name, or one with two case variants, keeps the literal text. An empty value gives "./".
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"schema.ini", "./schema.ini"},
        {"SCHEMA.INI", "./schema.ini"},
        {"schema.gif", "./Schema.GIF"},
        {"СХЕМА.BMP", "./схема.bmp"},
        {"Pics\\Scheme.BMP", "./pics/scheme.bmp"},
        {"pics/scheme.bmp", "./pics/scheme.bmp"},
        {"Exact.txt", "./Exact.txt"},     // an exact match wins over a case variant
        {"twin.TXT", "./twin.TXT"},       // two case variants: no match, the literal stays
        {"missing.txt", "./missing.txt"},
        {"", "./"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabFilePath(QString::fromUtf8(c.value)), QString::fromUtf8(c.path)) << c.value;
}

TEST_F(LabFilesTest, DisplayNameIsTheWindowsForm)
{
    // The display form uses a backslash after the "." prefix, even for an empty name.
    EXPECT_EQ(LabFileDisplayName(QStringLiteral("doc.htm")), QStringLiteral(".\\doc.htm"));
    EXPECT_EQ(LabFileDisplayName(QString()), QStringLiteral(".\\"));
}

TEST_F(LabFilesTest, VariantMaskMatchesWithoutRegardToCaseFoldersIncluded)
{
    const LabFolder folder;
    // Folders match the mask too. c001.q0010.vA.q is left out because ".v" must follow "q001"
    // directly. The order is by code unit: 'C' (0x43) comes before 'c' (0x63), and "v.q" before
    // "vA.q" because '.' (0x2E) is less than 'A' (0x41).
    EXPECT_EQ(folder.Matching(QStringLiteral("c001.q001.v*.q")),
              (QStringList{"C001.Q001.VB.Q", "c001.q001.v.q", "c001.q001.vA.q", "c001.q001.vDir.q"}));
    EXPECT_TRUE(folder.Matching(QStringLiteral("c002.q001.v*.q")).isEmpty());
}

TEST_F(LabFilesTest, ReferencesInsideAFolder)
{
    // The result is an absolute path under the given folder with its case corrected. A missing or
    // empty name gives an empty string.
    EXPECT_EQ(ResolveInFolder(dir.path(), QStringLiteral("PICS\\SCHEME.bmp")), dir.path() + QStringLiteral("/pics/scheme.bmp"));
    EXPECT_EQ(ResolveInFolder(dir.path(), QStringLiteral("nothing.png")), QString());
    EXPECT_EQ(ResolveInFolder(dir.path(), QString()), QString());
}

// A lab folder beside a folder that holds what the lab must never reach, with
// links of both kinds inside the lab.
class HostileNamesTest : public ::testing::Test {
protected:
    // here is declared after lab, so the current folder is set to a folder that already exists.
    HostileNamesTest() : here(lab.path())
    {
        outside.writeBytes(QStringLiteral("secret.htm"), "secret");
        outside.writeBytes(QStringLiteral("folder/secret.bmp"), "secret");
        lab.writeBytes(QStringLiteral("doc.htm"), "doc");
        lab.writeBytes(QStringLiteral("pics/scheme.bmp"), "scheme");
        // Two links point out of the lab (one to a file, one to a folder) and one points to
        // nothing. Three stay inside: a relative file link, a relative folder link, and an
        // absolute link to a file within the lab.
        link(outside.file(QStringLiteral("secret.htm")), QStringLiteral("out.htm"));
        link(outside.file(QStringLiteral("folder")), QStringLiteral("outfolder"));
        link(QStringLiteral("missing-target"), QStringLiteral("dangling.htm"));
        link(QStringLiteral("doc.htm"), QStringLiteral("in.htm"));
        link(QStringLiteral("pics"), QStringLiteral("inpics"));
        link(lab.file(QStringLiteral("pics/scheme.bmp")), QStringLiteral("pics/absolute-in.bmp"));
    }

    // ASSERT_TRUE inside this void helper returns only from the helper, so a failed link is
    // reported and the constructor goes on.
    void link(const QString& target, const QString& name) const
    {
        ASSERT_TRUE(QFile::link(target, lab.file(name))) << name.toStdString();
    }

    TempDir outside;
    TempDir lab;
    CurrentDir here;
};

TEST_F(HostileNamesTest, NamesThatWouldLeaveTheFolderAddressNothing)
{
    // This name reaches the outside file through "..", relative to the lab.
    const QString outsideName = QDir(lab.path()).relativeFilePath(outside.file(QStringLiteral("secret.htm")));
    // An Inside name yields a path with a "./" prefix and the file's real case. Names with no
    // entry inside give Missing. Absolute, drive, UNC and NUL names are Refused, as are links
    // leading out, dangling links and any "..", even one that ends inside.
    const struct {
        QString value;
        LabFileStatus status;
        const char* path;  // what Find gives when inside
    } cases[] = {
        {"doc.htm", LabFileStatus::Inside, "./doc.htm"},
        {".\\DOC.htm", LabFileStatus::Inside, "./doc.htm"},
        {"in.htm", LabFileStatus::Inside, "./in.htm"},                        // a link that stays inside
        {"INPICS\\scheme.bmp", LabFileStatus::Inside, "./inpics/scheme.bmp"},  // a folder link inside
        {"pics\\absolute-in.bmp", LabFileStatus::Inside, "./pics/absolute-in.bmp"},
        {"missing.htm", LabFileStatus::Missing, ""},
        {"pics\\missing.bmp", LabFileStatus::Missing, ""},
        {"out.htm", LabFileStatus::Refused, ""},                 // a link to a file outside
        {"OUT.HTM", LabFileStatus::Refused, ""},
        {"outfolder\\secret.bmp", LabFileStatus::Refused, ""},   // through a folder link outside
        {"outfolder", LabFileStatus::Refused, ""},
        {"dangling.htm", LabFileStatus::Refused, ""},
        {outsideName, LabFileStatus::Refused, ""},               // "../…" to the file itself
        {QString(outsideName).replace(u'/', u'\\'), LabFileStatus::Refused, ""},
        {"pics\\..\\doc.htm", LabFileStatus::Refused, ""},       // ".." even when it stays inside
        {"..", LabFileStatus::Refused, ""},
        {outside.file(QStringLiteral("secret.htm")), LabFileStatus::Refused, ""},  // absolute
        {"/etc/passwd", LabFileStatus::Refused, ""},
        {"\\etc\\passwd", LabFileStatus::Refused, ""},
        {"\\\\server\\share\\x.htm", LabFileStatus::Refused, ""},
        {"C:\\x.htm", LabFileStatus::Refused, ""},
        {"c:x.htm", LabFileStatus::Refused, ""},
        {QStringLiteral("doc.htm") + QChar(0), LabFileStatus::Refused, ""},
    };
    const LabFolder folder;
    for (const auto& c : cases) {
        const LabFileName found = folder.Find(c.value);
        EXPECT_EQ(found.status, c.status) << c.value.toStdString();
        EXPECT_EQ(found.path, QString::fromUtf8(c.path)) << c.value.toStdString();
        EXPECT_EQ(found.isFile, c.status == LabFileStatus::Inside) << c.value.toStdString();

        // What the readers open: nothing outside, and the picture loader
        // still sees the extension and so reports the open error.
        const QString path = LabFilePath(c.value);
        QFile file(path);
        // Only Inside names open; a Missing name fails just as a refused one does.
        EXPECT_EQ(file.open(QIODevice::ReadOnly), c.status == LabFileStatus::Inside) << c.value.toStdString();
        if (c.status == LabFileStatus::Refused) {
            EXPECT_FALSE(QFileInfo(path).exists()) << c.value.toStdString();
            EXPECT_EQ(QFileInfo(path).suffix(), QFileInfo(c.value).suffix()) << c.value.toStdString();
        }
    }
}

// The toolkit names a looping link canonical as itself, which lies inside a
// folder given by its full path.
TEST_F(HostileNamesTest, ALinkThatLoopsLeadsNowhereHoweverTheFolderIsNamed)
{
    // The link names itself, so resolving it never ends.
    link(QStringLiteral("loop"), QStringLiteral("loop"));
    // The folder is given once as "." and once by its full path, and both must refuse the loop.
    for (const QString& path : {QStringLiteral("."), lab.path()}) {
        const LabFolder folder(path);
        EXPECT_EQ(folder.Find(QStringLiteral("loop")).status, LabFileStatus::Refused) << path.toStdString();
        EXPECT_EQ(folder.Find(QStringLiteral("LOOP")).status, LabFileStatus::Refused) << path.toStdString();
        EXPECT_EQ(folder.Listed(QStringLiteral("loop")).status, LabFileStatus::Refused) << path.toStdString();
    }
}

TEST_F(HostileNamesTest, ListedEntriesThatLeadOutsideCannotBeOpened)
{
    const LabFolder folder;
    // Matching lists every entry that fits the mask, including links that lead out and dangling
    // links.
    EXPECT_EQ(folder.Matching(QStringLiteral("*.htm")), (QStringList{"dangling.htm", "doc.htm", "in.htm", "out.htm"}));
    const struct {
        const char* name;
        LabFileStatus status;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {"doc.htm", LabFileStatus::Inside, true, false},      {"in.htm", LabFileStatus::Inside, true, false},
        {"pics", LabFileStatus::Inside, false, true},         {"inpics", LabFileStatus::Inside, false, true},
        {"out.htm", LabFileStatus::Refused, false, false},    {"outfolder", LabFileStatus::Refused, false, false},
        {"dangling.htm", LabFileStatus::Refused, false, false},
    };
    // A refused entry is listed, but it is neither a file nor a folder.
    for (const auto& c : cases) {
        const LabFileName listed = folder.Listed(QString::fromUtf8(c.name));
        EXPECT_EQ(listed.status, c.status) << c.name;
        EXPECT_EQ(listed.isFile, c.isFile) << c.name;
        EXPECT_EQ(listed.isFolder, c.isFolder) << c.name;
    }
}

TEST_F(LabFilesTest, EntriesThatAreNoRegularFileAreFoundButNeverFiles)
{
    // A FIFO and a socket lie inside the folder, so Find returns Inside for them but never marks
    // them as files. An empty name finds the folder itself.
    dir.makeFifo(QStringLiteral("pipe.htm"));
    dir.makeSocket(QStringLiteral("socket.htm"));
    const struct {
        const char* value;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {"schema.ini", true, false}, {"PIPE.htm", false, false}, {"socket.htm", false, false},
        {"pics", false, true},       {"", false, true},
    };
    const LabFolder folder;
    for (const auto& c : cases) {
        const LabFileName found = folder.Find(QString::fromUtf8(c.value));
        EXPECT_EQ(found.status, LabFileStatus::Inside) << c.value;
        EXPECT_EQ(found.isFile, c.isFile) << c.value;
        EXPECT_EQ(found.isFolder, c.isFolder) << c.value;
    }
}

TEST_F(LabFilesTest, OnlyRegularFilesWithinTheSizeOpenAndNoneWaits)
{
    constexpr qint64 Limit = 1000;
    dir.writeBytes(QStringLiteral("small.htm"), "small");
    dir.writeOfSize(QStringLiteral("at-limit.htm"), Limit, "at");
    dir.writeOfSize(QStringLiteral("above-limit.htm"), Limit + 1, "above");
    dir.makeFifo(QStringLiteral("pipe.htm"));
    dir.makeSocket(QStringLiteral("socket.htm"));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("pipe.htm")), dir.file(QStringLiteral("pipe-link.htm"))));
    // 0 means the file opens. Otherwise the errno is expected: EFBIG above the limit, ENODEV for a
    // FIFO, a link to one and a device, ENXIO for a socket, EISDIR for a folder, ENOENT for a
    // missing, empty or NUL-bearing name, and ENOTDIR for the path a refused name maps to.
    const struct {
        QString path;
        int error;  // 0: opens
        QByteArray start;
    } cases[] = {
        {QStringLiteral("small.htm"), 0, "small"},
        {QStringLiteral("at-limit.htm"), 0, "at"},
        {QStringLiteral("above-limit.htm"), EFBIG, ""},
        {QStringLiteral("pipe.htm"), ENODEV, ""},
        {QStringLiteral("pipe-link.htm"), ENODEV, ""},
        {QStringLiteral("socket.htm"), ENXIO, ""},
        {QStringLiteral("pics"), EISDIR, ""},
        {QStringLiteral("/dev/null"), ENODEV, ""},
        {QStringLiteral("missing.htm"), ENOENT, ""},
        {QStringLiteral(""), ENOENT, ""},
        {QStringLiteral("small.htm") + QChar(0) + QStringLiteral("x"), ENOENT, ""},
        {LabFilePath(QStringLiteral("..\\outside.htm")), ENOTDIR, ""},  // what a refused name opens
    };
    for (const auto& c : cases) {
        int error = 0;
        const std::unique_ptr<QFile> file = OpenRegularFile(c.path, Limit, &error);
        // A null result goes together with the error written through the pointer.
        EXPECT_EQ(file != nullptr, c.error == 0) << c.path.toStdString();
        if (file) {
            EXPECT_TRUE(file->isOpen() && file->isReadable()) << c.path.toStdString();
            // The start of the content confirms that the file at the limit opened with its full
            // head.
            EXPECT_TRUE(file->readAll().startsWith(c.start)) << c.path.toStdString();
        } else {
            EXPECT_EQ(error, c.error) << c.path.toStdString();
        }
    }
    // Without a limit argument, a file larger than 1000 bytes opens.
    EXPECT_NE(OpenRegularFile(QStringLiteral("above-limit.htm")), nullptr);  // no bound unless one is given
}

TEST_F(LabFilesTest, ListingGivesTheSameEntriesInTheSameOrderAsTheDirectorySearch)
{
    // These names test sorting and matching with hidden, mixed-case, Cyrillic (ё and Ё),
    // underscore and blank-containing names.
    for (const char* name : {".hidden.q", "Zeta.q", "alpha.q", "ALPHA2.q", "ёлка.q", "Ёж.q", "_x.q", "a b.q"})
        dir.writeBytes(QString::fromUtf8(name), "x");
    // A dangling link must be listed the same way the directory search lists it.
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), dir.file(QStringLiteral("broken.q"))));
    const QRegularExpression mask(QRegularExpression::wildcardToRegularExpression(QStringLiteral("*.Q")),
                                  QRegularExpression::CaseInsensitiveOption);
    // The reference is the QDir listing, including hidden and system entries and excluding "." and
    // "..", sorted by name and filtered by the same mask without case.
    const QStringList expected =
        QDir(QStringLiteral(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name).filter(mask);
    EXPECT_EQ(LabFolder().Matching(QStringLiteral("*.Q")), expected);
    // '?' matches exactly one character of any case. ALPHA2.q comes before alpha.q because
    // upper-case letters sort first.
    EXPECT_EQ(LabFolder().Matching(QStringLiteral("?LPHA*")), (QStringList{"ALPHA2.q", "alpha.q"}));
    // Cyrillic letters, including Ё and ё, are matched without case.
    EXPECT_EQ(LabFolder().Matching(QStringLiteral("ЁЛКА.Q")), QStringList{QStringLiteral("ёлка.q")});
}

}  // namespace
