/*
 * Tests TUnZip, which extracts a ZIP archive into one folder without subfolders and reports each
 * written file through OnEnd. Each test builds an archive with the testing_support writers, then
 * checks Extract's result, the names reported and the folder's entries. Failure cases check that
 * nothing of the run is left: no partial or temporary file, and any old file unchanged. Hand-built
 * archives check overlapping or missing records, disagreeing end records, member counts claimed,
 * free space, and case-insensitive name collisions. ArcType's classification is checked at the
 * end.
 */
#include "testfiles.h"
#include "zipfiles.h"
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringEncoder>
#include <csignal>
#include <gtest/gtest.h>
#include <list>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
void PrintTo(TUnZipError error, std::ostream* os)
{
    // The names are indexed by the enum's value, so their order must match TUnZipError's order.
    // The function sits in namespace platform so that gtest finds it by argument-dependent lookup.
    const char* const names[] = {"None",          "FolderUnusable", "ArchiveUnreadable", "NoSpace",
                                 "WriteFailed",   "MemberDamaged",  "MembersOverlap",    "TooManyMembers",
                                 "DirectoriesDisagree"};
    *os << names[int(error)];
}
}  // namespace platform

using platform::TArcType;
using platform::TUnZip;
using platform::TUnZipError;
using platform::TUnZipResult;
using testing_support::DeclareUncompressedSize;
using testing_support::DirectoryEntry;
using testing_support::RecordsOf;
using testing_support::TempDir;
using testing_support::WriteZip;
using testing_support::WriteZipOfRecords;
using testing_support::ZipMember;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ibm866(const QString& text)
{
    // The names in the DOS code page are made by encoding with IBM866, the code page the unpacker
    // is expected to decode names without the UTF-8 flag from.
    QStringEncoder encoder("IBM866");
    return encoder.encode(text);
}

// The full name of a file that the unpacker reported.
using Reported = QString;

// An archive "pack.zip" and an unpack folder "out" in a fresh temporary folder.
class UnZipTest : public ::testing::Test {
protected:
    // The "out" folder is made before each test, so tests can plant entries in it first.
    UnZipTest() : out(dir.file(QStringLiteral("out"))) { QDir().mkdir(out); }

    QList<Reported> extract(const QList<ZipMember>& members)
    {
        WriteZip(archive(), members);
        return extractTo(out);
    }
    // A fresh TUnZip is used on each call. The result of the last Extract is kept in "result", and
    // OnEnd collects the full name of each file it reports, in the order reported.
    QList<Reported> extractTo(const QString& folder, int threads = 0, const QString& workFolder = QString())
    {
        QList<Reported> reported;
        TUnZip unzip;
        unzip.ArchiveFile = archive();
        unzip.ExtractDir = folder;
        unzip.WorkDir = workFolder;
        unzip.Threads = threads;
        unzip.OnEnd = [&](const QString& name) { reported.append(name); };
        result = unzip.Extract();
        return reported;
    }
    QString archive() const { return dir.file(QStringLiteral("pack.zip")); }
    QString inOut(const QString& name) const { return out + u'/' + name; }
    QStringList outEntries() const { return entriesOf(out); }
    static QStringList entriesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempDir dir;
    QString out;
    TUnZipResult result;
};

TEST_F(UnZipTest, WritesEveryFileFlatAndReportsItsFullNameInArchiveOrder)
{
    // Folder parts are dropped whether they are separated by "/" or "\\", so "a/b/c.txt" becomes
    // c.txt and "x\\y.txt" becomes y.txt.
    const auto reported = extract({{"labwork.lbw", "[Header]"}, {"a/b/c.txt", "c"}, {"x\\y.txt", "y"}});
    EXPECT_EQ(reported, (QList<Reported>{inOut("labwork.lbw"), inOut("c.txt"), inOut("y.txt")}));
    EXPECT_EQ(outEntries(), (QStringList{"c.txt", "labwork.lbw", "y.txt"}));
    EXPECT_EQ(readFile(inOut("c.txt")), "c");
    EXPECT_EQ(readFile(inOut("y.txt")), "y");
}

TEST_F(UnZipTest, LaterMemberOfOneNameReplacesEarlierAndEachIsReported)
{
    QFile old(inOut("same.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("from an earlier run");
    old.close();

    // The file from an earlier run is replaced, first by the first member and then by the second.
    // Both writes are reported under the same full name.
    const auto reported = extract({{"one/same.txt", "first"}, {"two/same.txt", "second"}});
    EXPECT_EQ(reported, (QList<Reported>{inOut("same.txt"), inOut("same.txt")}));
    EXPECT_EQ(readFile(inOut("same.txt")), "second");
    EXPECT_EQ(outEntries(), QStringList{"same.txt"});  // no temporary file left behind
}

TEST_F(UnZipTest, HostileNamesNeverLeaveTheFolder)
{
    struct Case {
        QByteArray name;
        QStringList written;
    };
    // Only a final name part that is a real file name is written, as "evil". Names that end in
    // nothing usable, such as "..", ".", a trailing separator or an empty name, write and report
    // nothing.
    const QList<Case> cases = {
        {"../evil", {"evil"}},       {"/abs/evil", {"evil"}}, {"..\\..\\evil", {"evil"}},
        {"..", {}},                  {".", {}},              {"dir/", {}},
        {"dir\\", {}},               {"a/..", {}},            {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QDir(out).removeRecursively();
        QDir().mkdir(out);
        const auto reported = extract({{c.name, "payload"}});
        EXPECT_EQ(outEntries(), c.written);
        EXPECT_EQ(reported.size(), c.written.size());
        // The parent folder must still hold only "out" and the archive, showing nothing was
        // written beside "out".
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"out", "pack.zip"}));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs/evil")));
    }
}

TEST_F(UnZipTest, LinkMemberIsNotWritten)
{
    // A member marked as a symbolic link is neither written nor reported, and the member after it
    // is still extracted.
    const auto reported = extract({ZipMember("passwd", "/etc/passwd").asSymlink(), {"after.txt", "after"}});
    EXPECT_EQ(reported, (QList<Reported>{inOut("after.txt")}));
    EXPECT_EQ(outEntries(), QStringList{"after.txt"});
}

TEST_F(UnZipTest, LinkPlantedAtTargetIsReplacedAndItsTargetUntouched)
{
    const QString victim = dir.file(QStringLiteral("victim.txt"));
    dir.writeBytes(QStringLiteral("victim.txt"), "keep");
    // A link named like the member already sits in the folder and points at a file outside it.
    ASSERT_TRUE(QFile::link(victim, inOut("labwork.lbw")));

    const auto reported = extract({{"labwork.lbw", "new"}});
    EXPECT_EQ(reported, (QList<Reported>{inOut("labwork.lbw")}));
    EXPECT_FALSE(QFileInfo(inOut("labwork.lbw")).isSymLink());
    EXPECT_EQ(readFile(inOut("labwork.lbw")), "new");
    EXPECT_EQ(readFile(victim), "keep");
}

TEST_F(UnZipTest, NothingIsWrittenUnlessTheExtractFolderIsARealFolder)
{
    WriteZip(archive(), {{"labwork.lbw", "[Header]"}});
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(out, link));
    const QString file = dir.file(QStringLiteral("file"));
    dir.writeBytes(QStringLiteral("file"), "");

    // A link to the real "out", a regular file and a missing path each give FolderUnusable. An
    // empty "out" shows the link was not followed.
    for (const QString& folder : {link, file, dir.file(QStringLiteral("missing"))}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(extractTo(folder).isEmpty());
        EXPECT_EQ(result.Error, TUnZipError::FolderUnusable);
        EXPECT_TRUE(outEntries().isEmpty());
    }
}

TEST_F(UnZipTest, NamesWithoutTheUtf8FlagAreDosCyrillicAndWithItUtf8)
{
    WriteZip(archive(), {{ibm866(QStringLiteral("Схема.ini")), "dos", ZIP_FL_ENC_CP437},
                             {QStringLiteral("картинки/отчёт.txt").toUtf8(), "utf", ZIP_FL_ENC_UTF_8}});
    // The fixture itself: bit 11 of the first local header is clear for the DOS name.
    const QByteArray bytes = readFile(archive());
    // In a local header, bytes 6 and 7 hold the general-purpose flags, little-endian. Bit 3 of
    // byte 7 is bit 11, the UTF-8 flag, and it must be clear here.
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    ASSERT_EQ(uchar(bytes[7]) & 0x08, 0);

    const auto reported = extractTo(out);
    EXPECT_EQ(reported, (QList<Reported>{inOut(QStringLiteral("Схема.ini")),
                                         inOut(QStringLiteral("отчёт.txt"))}));
    EXPECT_EQ(readFile(inOut(QStringLiteral("Схема.ini"))), "dos");
    EXPECT_EQ(readFile(inOut(QStringLiteral("отчёт.txt"))), "utf");
}

// ---------------------------------------------------------------- all or nothing

// Text that deflates well, so that a small archive can hold much.
QByteArray pageText(int bytes)
{
    QByteArray text;
    // Lines are added until the text reaches the size, then cut to exactly that many bytes. The
    // repeated Cyrillic words keep it compressible.
    for (int line = 0; text.size() < bytes; ++line) text += "<p>Строка " + QByteArray::number(line) + " страницы.</p>\r\n";
    return text.left(bytes);
}

// A member whose bytes were changed after packing makes a damaged package,
// of which nothing is written.
TEST_F(UnZipTest, MemberWhoseCheckValueDoesNotMatchIsDamagedAndNothingIsWritten)
{
    // Stored members are written uncompressed, so "bad.txt"'s bytes appear literally in the file,
    // where indexOf can find them and one can be changed. Its CRC then no longer matches.
    WriteZip(archive(), {ZipMember("good.txt", "fine").uncompressed(), ZipMember("bad.txt", "0123456789abcdef").uncompressed(),
                         {"page.htm", pageText(200 * 1024)}});
    QByteArray bytes = readFile(archive());
    const qsizetype at = bytes.indexOf("0123456789abcdef");
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    dir.writeBytes(QStringLiteral("pack.zip"), bytes);

    // With one thread and with three, the members before and after the damaged one are not written
    // either.
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(extractTo(out, threads).isEmpty());
        EXPECT_EQ(result.Error, TUnZipError::MemberDamaged);
        EXPECT_EQ(result.Name, QStringLiteral("bad.txt"));
        EXPECT_TRUE(outEntries().isEmpty());
    }
}

// Limits the size of the files that this process writes, with the signal
// that the limit raises ignored, so that a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    // The old SIGXFSZ handler is saved as the member is built, and the old limits in the body. The
    // destructor restores both, so later tests write without a limit.
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int);
};

struct FailureCase {
    const char* label;
    QList<ZipMember> members;               // after "a.txt", whose old file is in the folder
    QByteArray declaredMember;              // the member whose declared size is patched, if any
    quint64 declaredSize;
    QByteArray folderAtTarget;              // a folder planted in the unpack folder, if any
    bool fileSizeLimit;                     // files written are limited to 64 KiB
    TUnZipError error;
    const char* concerned;                  // the member named; empty: the unpack folder
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class UnZipFailureTest : public UnZipTest, public ::testing::WithParamInterface<std::tuple<FailureCase, int>> {};

TEST_P(UnZipFailureTest, StopsWithItsReasonAndLeavesTheFolderAsItWas)
{
    // The threads value is the second part of the tuple, giving each case a run with 1 and with 4
    // threads.
    const auto& [c, threads] = GetParam();
    // The old "a.txt" is written before the snapshot. The first member replaces it on success, so
    // it shows whether a failed run left it untouched.
    dir.writeBytes(QStringLiteral("out/a.txt"), "old");
    if (!c.folderAtTarget.isEmpty()) QDir(out).mkdir(QString::fromUtf8(c.folderAtTarget));
    const QStringList before = outEntries();
    QList<ZipMember> members{{"a.txt", "new"}};
    members += c.members;
    members.append(ZipMember("z.txt", "last"));
    WriteZip(archive(), members);
    if (!c.declaredMember.isEmpty()) DeclareUncompressedSize(archive(), c.declaredMember, c.declaredSize);

    QList<Reported> reported;
    if (c.fileSizeLimit) {
        // The limit lives only for this block, so the test's own reads and writes afterwards are
        // not limited.
        const FileSizeLimit limit(64 * 1024);
        reported = extractTo(out, threads);
    } else {
        reported = extractTo(out, threads);
    }

    EXPECT_EQ(result.Error, c.error);
    // An empty "concerned" means the error names the unpack folder rather than a member.
    EXPECT_EQ(result.Name, *c.concerned ? QString::fromUtf8(c.concerned) : out);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(outEntries(), before);  // no temporary file, no file of this run
    EXPECT_EQ(readFile(inOut("a.txt")), "old");
}

// 2^60 bytes is far more than any file system here has free.
const quint64 Exbibyte = quint64(1) << 60;

INSTANTIATE_TEST_SUITE_P(
    Packages, UnZipFailureTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"DeclaredBeyondAnyFreeSpace", {{"huge.htm", pageText(4 << 20)}}, "huge.htm", Exbibyte, {},
                        false, TUnZipError::NoSpace, ""},
            // Four members of 2^62 bytes add up past what 64 bits count.
            FailureCase{"DeclaredSumBeyondSixtyFourBits",
                        {{"q1", "1"}, {"q2", "2"}, {"q3", "3"}, {"q4", "4"}},
                        "q1",
                        quint64(1) << 62,
                        {},
                        false,
                        TUnZipError::NoSpace,
                        ""},
            // Stopped at the declared size, long before the file-size limit.
            FailureCase{"InflatesBeyondItsDeclaredSize", {{"docs/page.htm", pageText(1 << 20)}}, "docs/page.htm", 1000,
                        {}, true, TUnZipError::MemberDamaged, "docs/page.htm"},
            FailureCase{"StoredBeyondItsDeclaredSize", {ZipMember("raw.bin", QByteArray(5000, 'r')).uncompressed()},
                        "raw.bin", 100, {}, false, TUnZipError::MemberDamaged, "raw.bin"},
            FailureCase{"HoldsLessThanItDeclares", {{"short.htm", pageText(3000)}}, "short.htm", 3001, {}, false,
                        TUnZipError::MemberDamaged, "short.htm"},
            FailureCase{"WriteBeyondTheFileSizeLimit", {{"pics/big.bmp", pageText(1 << 20)}}, {}, 0, {}, true,
                        TUnZipError::WriteFailed, "pics/big.bmp"},
            FailureCase{"TargetNameHeldByAFolder", {{"docs/b.htm", "b"}}, {}, 0, "b.htm", false,
                        TUnZipError::WriteFailed, "docs/b.htm"}),
        ::testing::Values(1, 4)),
    [](const auto& info) {
        // Names such as "WriteBeyondTheFileSizeLimit_4threads" come from the label and the thread
        // count.
        return std::string(std::get<0>(info.param).label) + "_" + std::to_string(std::get<1>(info.param)) + "threads";
    });

TEST_F(UnZipTest, NameTooLongForTheFileSystemStopsBeforeWritingAndIsNamedAsStored)
{
    // The final name part is 300 bytes, beyond the 255-byte name limit of common Linux file
    // systems. The error names the member as stored, with its folder part.
    const QByteArray name = "docs/" + QByteArray(300, 'n');
    extract({{"a.txt", "a"}, {name, "n"}});
    EXPECT_EQ(result.Error, TUnZipError::WriteFailed);
    EXPECT_EQ(result.Name, QString::fromUtf8(name));
    // "a.txt", which comes before the long name, was not written either, so the name is checked
    // before any file is written.
    EXPECT_TRUE(outEntries().isEmpty());
}

TEST_F(UnZipTest, ManyMembersOfManySizesAreReportedInArchiveOrderWithTheLastOfANameInPlace)
{
    QList<ZipMember> members;
    QList<Reported> expected;
    QMap<QString, QByteArray> finalContent;
    // Names repeat every 250 members, so for i below 50, members i and i+250 share a name, and the
    // later one's content must win. Each content starts with i, so the two differ.
    for (int i = 0; i < 300; ++i) {
        // Sizes that vary against the order, so that the largest-first work
        // and the threads finish members out of archive order.
        const QString name = QStringLiteral("f%1.htm").arg(i % 250);
        // Sizes run (i * 7919) % 40000: i = 5 gives 39595, and i = 6 gives 47514 % 40000 = 7514.
        // So large and small members alternate against archive order.
        const QByteArray data = QByteArray::number(i) + ':' + pageText((i * 7919) % 40000);
        members.append(ZipMember("folder" + QByteArray::number(i % 3) + "/" + name.toUtf8(), data));
        expected.append(inOut(name));
        finalContent[name] = data;
    }
    WriteZip(archive(), members);

    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        QDir(out).removeRecursively();
        QDir().mkdir(out);
        EXPECT_EQ(extractTo(out, threads), expected);
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(outEntries().size(), 250);
        for (auto it = finalContent.cbegin(); it != finalContent.cend(); ++it)
            EXPECT_EQ(readFile(inOut(it.key())), it.value()) << it.key().toStdString();
    }
}

// ---------------------------------------------------------------- names of temporary files

pid_t endedProcess()
{
    // Returns the pid of a process that has exited and been reaped, so names built from it refer
    // to no living process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(UnZipTest, FilesNamedLikeTemporaryFilesAreNeverRemovedAndMembersSoNamedAreWritten)
{
    // Names of the unpacker's temporary files, as earlier versions made them too.
    const QList<QByteArray> present{".unzip-" + QByteArray::number(endedProcess()) + "-5eed",
                                    ".unzip-" + QByteArray::number(getpid()) + "-5eed", ".unzip-9f1c2b7a",
                                    "notes.unzip-1"};
    // Each file named like a temporary file holds "kept". After extraction, each must still be
    // there with that content.
    for (const QByteArray& name : present) dir.writeBytes(QStringLiteral("out/") + QString::fromUtf8(name), "kept");

    // A member whose own name starts with ".unzip-" is still written and reported like any other.
    const auto reported = extract({{"labwork.lbw", "[Header]"}, {"docs/.unzip-notes.htm", "notes"}});
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(reported.size(), 2);
    QStringList expected{"labwork.lbw", ".unzip-notes.htm"};
    for (const QByteArray& name : present) expected.append(QString::fromUtf8(name));
    expected.sort();
    EXPECT_EQ(outEntries(), expected);
    for (const QByteArray& name : present) EXPECT_EQ(readFile(inOut(QString::fromUtf8(name))), "kept");
    EXPECT_EQ(readFile(inOut(".unzip-notes.htm")), "notes");
}

TEST_F(UnZipTest, WorkFolderTakesTheTemporaryFilesAndIsLeftEmpty)
{
    const QString work = dir.file(QStringLiteral("work"));
    QDir().mkdir(work);
    WriteZip(archive(), {{"labwork.lbw", "[Header]"}, {"a.htm", pageText(300 * 1024)}});

    // The 300 KiB member is large enough to need a temporary file in the work folder. The work
    // folder ends empty and the files end up in "out".
    EXPECT_EQ(extractTo(out, 0, work), (QList<Reported>{inOut("labwork.lbw"), inOut("a.htm")}));
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(outEntries(), (QStringList{"a.htm", "labwork.lbw"}));
    EXPECT_EQ(readFile(inOut("a.htm")), pageText(300 * 1024));
    EXPECT_TRUE(entriesOf(work).isEmpty());

    // A write that fails leaves both folders as they were.
    QDir(out).removeRecursively();
    QDir().mkdir(out);
    {
        const FileSizeLimit limit(64 * 1024);
        EXPECT_TRUE(extractTo(out, 0, work).isEmpty());
    }
    EXPECT_EQ(result.Error, TUnZipError::WriteFailed);
    EXPECT_TRUE(outEntries().isEmpty());
    EXPECT_TRUE(entriesOf(work).isEmpty());

    const QString missing = dir.file(QStringLiteral("missing"));
    // A missing work folder is refused as FolderUnusable, and the error names the work folder.
    EXPECT_TRUE(extractTo(out, 0, missing).isEmpty());
    EXPECT_EQ(result.Error, TUnZipError::FolderUnusable);
    EXPECT_EQ(result.Name, missing);
    EXPECT_TRUE(outEntries().isEmpty());
}

// ---------------------------------------------------------------- what an archive claims

// An archive of members whose records share bytes, put together from the
// records that libzip writes for single members.
struct LayoutCase {
    const char* label;
    std::function<void(const QString& path)> write;
    TUnZipError error;
    const char* concerned;  // the member named; empty: not looked at
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

void EntriesSharingOneRecord(const QString& path, int entries)
{
    // A single local record of a 1 MiB page that deflates well. Each directory entry points at
    // offset 0, with names m00.htm, m01.htm and so on from arg's two-digit zero padding.
    const testing_support::MemberRecords record = RecordsOf({"m00.htm", pageText(1 << 20)});
    QList<DirectoryEntry> directory;
    for (int i = 0; i < entries; ++i)
        directory.append({record.central, 0, QStringLiteral("m%1.htm").arg(i, 2, 10, QChar(u'0')).toUtf8(), {}});
    WriteZipOfRecords(path, record.local, directory);
}

const QList<LayoutCase>& LayoutCases()
{
    static const QList<LayoutCase> cases{
        {"EveryEntryNamesOneRecord", [](const QString& path) { EntriesSharingOneRecord(path, 32); },
         TUnZipError::MembersOverlap, ""},
        {"TwoEntriesNameOneRecord", [](const QString& path) { EntriesSharingOneRecord(path, 2); },
         TUnZipError::MembersOverlap, ""},
        {"RecordInsideAnotherMembersData",
         [](const QString& path) {
             const auto inner = RecordsOf({"inner.htm", "inner"});
             const auto outer = RecordsOf(ZipMember("outer.bin", "lead" + inner.local).uncompressed());
             // The search starts at 30, past the fixed part of the outer local header, and finds
             // the inner record inside the outer member's stored data.
             const quint64 innerOffset = quint64(outer.local.indexOf(inner.local, 30));
             WriteZipOfRecords(path, outer.local, {{outer.central, 0, {}, {}}, {inner.central, innerOffset, {}, {}}});
         },
         TUnZipError::MembersOverlap, "inner.htm"},
        {"DataReachingIntoTheCentralDirectory",
         [](const QString& path) {
             const auto first = RecordsOf({"first.htm", pageText(5000)});
             const auto second = RecordsOf({"second.htm", pageText(7000)});
             // The second entry's last field is set to its whole local record's size plus 10. The
             // data it claims then runs past the local records into the central directory.
             const quint32 reaching = quint32(second.local.size()) + 10;  // its whole record and then some
             WriteZipOfRecords(path, first.local + second.local,
                               {{first.central, 0, {}, {}}, {second.central, quint64(first.local.size()), {}, reaching}});
         },
         TUnZipError::MembersOverlap, "second.htm"},
        {"EntryNamingNoLocalHeader",
         [](const QString& path) {
             const auto first = RecordsOf({"first.htm", pageText(5000)});
             const auto second = RecordsOf({"second.htm", pageText(7000)});
             // The offset is 4 bytes into the second local record, so no local header begins where
             // the entry points.
             WriteZipOfRecords(path, first.local + second.local,
                               {{first.central, 0, {}, {}}, {second.central, quint64(first.local.size()) + 4, {}, {}}});
         },
         TUnZipError::ArchiveUnreadable, ""},
        // The same writer with the records apart: a sound archive.
        {"RecordsApart",
         [](const QString& path) {
             const auto first = RecordsOf({"first.htm", pageText(5000)});
             const auto second = RecordsOf({"second.htm", pageText(7000)});
             WriteZipOfRecords(path, first.local + second.local,
                               {{first.central, 0, {}, {}}, {second.central, quint64(first.local.size()), {}, {}}});
         },
         TUnZipError::None, ""},
    };
    return cases;
}

class UnZipLayoutTest : public UnZipTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UnZipLayoutTest, RecordsThatShareBytesOrAreMissingAreRefusedBeforeWriting)
{
    const LayoutCase& c = GetParam();
    c.write(archive());
    TUnZip unzip;
    unzip.ArchiveFile = archive();
    // The crafted file must still pass the type check. The refusal expected below then comes from
    // Extract's layout check, not from the archive being taken for something else.
    ASSERT_EQ(unzip.ArcType(), TArcType::atZip);

    const auto reported = extractTo(out);
    EXPECT_EQ(result.Error, c.error);
    // When a member is named, the error must name exactly that one. The overlap of many entries on
    // one record is not tied to a member name here.
    if (*c.concerned) {
        EXPECT_EQ(result.Name, QString::fromUtf8(c.concerned));
    }
    if (c.error == TUnZipError::None) {
        EXPECT_EQ(reported, (QList<Reported>{inOut("first.htm"), inOut("second.htm")}));
        EXPECT_EQ(readFile(inOut("second.htm")), pageText(7000));
    } else {
        EXPECT_TRUE(reported.isEmpty());
        EXPECT_TRUE(outEntries().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, UnZipLayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// An archive whose end records name different central directories could be
// unpacked two ways: by the directory that the layout check reads, or by
// another that a reader following other rules takes.
struct DirectoriesCase {
    const char* label;
    std::function<void(const QString& path)> write;
    TUnZipError error;
    QStringList written;  // the folder afterwards
};

void PrintTo(const DirectoriesCase& c, std::ostream* os) { *os << c.label; }

// A package whose last member is another ZIP archive, stored: the tail of
// the package holds that archive's end record too.
void WritePackageEndingIn(const QString& path, const QByteArray& innerArchive)
{
    // The inner archive is stored, so its bytes, end record included, appear unchanged as the last
    // member's data.
    WriteZip(path, {{"labwork.lbw", "[Header]"}, ZipMember("inner.zip", innerArchive).uncompressed()});
}

QByteArray ArchiveOf(const QList<ZipMember>& members)
{
    // The archive is written in a throwaway folder and only its bytes are returned. The folder
    // goes when the function returns.
    TempDir folder;
    WriteZip(folder.file("inner.zip"), members);
    return readFile(folder.file("inner.zip"));
}

const QList<DirectoriesCase>& DirectoriesCases()
{
    using testing_support::TwoDirectories;
    using testing_support::WriteZipOfTwoDirectories;
    static const QList<DirectoriesCase> cases{
        {"HonestDirectoryLast", [](const QString& path) { WriteZipOfTwoDirectories(path, TwoDirectories::HonestLast); },
         TUnZipError::DirectoriesDisagree, {}},
        {"SharingDirectoryLast", [](const QString& path) { WriteZipOfTwoDirectories(path, TwoDirectories::SharingLast); },
         TUnZipError::DirectoriesDisagree, {}},
        {"BothEndRecordsEndTheFile",
         [](const QString& path) { WriteZipOfTwoDirectories(path, TwoDirectories::BothEndTheFile); },
         TUnZipError::DirectoriesDisagree, {}},
        // Bytes after the end records, as some copies leave: the end records
        // still end what the unpacker reads.
        {"FollowedByOtherBytes",
         [](const QString& path) {
             WriteZip(path, {{"labwork.lbw", "[Header]"}, {"a.htm", "a"}});
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             // Trailing zeros and text after the end records must not stop the archive from being
             // read.
             file.write(QByteArray(100, '\0') + "padding");
         },
         TUnZipError::None, {"a.htm", "labwork.lbw"}},
        {"LastMemberIsAnArchive",
         [](const QString& path) { WritePackageEndingIn(path, ArchiveOf({{"a.htm", "a"}, {"b.htm", "b"}})); },
         TUnZipError::None, {"inner.zip", "labwork.lbw"}},
        {"LastMemberIsAnEmptyArchive",
         [](const QString& path) { WritePackageEndingIn(path, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')); },
         TUnZipError::None, {"inner.zip", "labwork.lbw"}},
    };
    return cases;
}

class UnZipDirectoriesTest : public UnZipTest, public ::testing::WithParamInterface<DirectoriesCase> {};

TEST_P(UnZipDirectoriesTest, EndRecordsThatNameDifferentDirectoriesAreRefusedBeforeWriting)
{
    const DirectoriesCase& c = GetParam();
    c.write(archive());
    TUnZip unzip;
    unzip.ArchiveFile = archive();
    ASSERT_EQ(unzip.ArcType(), TArcType::atZip);

    const auto reported = extractTo(out);
    EXPECT_EQ(result.Error, c.error);
    EXPECT_EQ(reported.size(), c.written.size());
    EXPECT_EQ(outEntries(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Archives, UnZipDirectoriesTest, ::testing::ValuesIn(DirectoriesCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Archives written in one pass, with data descriptors, as by libarchive
// (bsdtar, cmake -E tar) or by the appnote's letter.
TEST_F(UnZipTest, MembersWithDataDescriptorsAreWritten)
{
    // Each pass writes a fresh archive, with the uncompressed size in the local header and then
    // without it, into an emptied "out".
    for (bool uncompressedSizeInLocalHeader : {true, false}) {
        SCOPED_TRACE(uncompressedSizeInLocalHeader);
        QDir(out).removeRecursively();
        QDir().mkdir(out);
        testing_support::WriteZipWithDataDescriptors(
            archive(), {{"labwork.lbw", "[Header]"}, {"a.htm", pageText(5000)}, ZipMember("b.bin", "stored").uncompressed()},
            uncompressedSizeInLocalHeader);
        EXPECT_EQ(extractTo(out), (QList<Reported>{inOut("labwork.lbw"), inOut("a.htm"), inOut("b.bin")}));
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(readFile(inOut("a.htm")), pageText(5000));
        EXPECT_EQ(readFile(inOut("b.bin")), "stored");
    }
}

// What the end records claim is enough to refuse an archive of too many
// members, before anything else: these archives hold nothing else.
struct ClaimCase {
    const char* label;
    quint64 entries;
    bool zip64;
    TUnZipError error;
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.label; }

class UnZipClaimTest : public UnZipTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(UnZipClaimTest, MoreMembersThanTheMostAreRefusedBeforeAnythingElse)
{
    const ClaimCase& c = GetParam();
    testing_support::WriteEndRecordsClaiming(archive(), c.entries, c.zip64);
    EXPECT_TRUE(extractTo(out).isEmpty());
    EXPECT_EQ(result.Error, c.error);
    EXPECT_TRUE(outEntries().isEmpty());
    // A claim of exactly MaxMembers is allowed past the count check, then fails as unreadable
    // because the directory it claims is absent.
    if (c.error != TUnZipError::TooManyMembers) return;  // not refused for the count: its directory is missing
    EXPECT_EQ(result.Name, archive());
    TUnZip unzip;
    unzip.ArchiveFile = archive();
    EXPECT_EQ(unzip.ArcType(), TArcType::atZip);
    // Before the extract folder is even looked at.
    extractTo(dir.file(QStringLiteral("missing")));
    EXPECT_EQ(result.Error, TUnZipError::TooManyMembers);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, UnZipClaimTest,
    ::testing::Values(ClaimCase{"OneMoreInTheZip64EndRecord", TUnZip::MaxMembers + 1, true, TUnZipError::TooManyMembers},
                      ClaimCase{"FarMoreInTheZip64EndRecord", quint64(1) << 40, true, TUnZipError::TooManyMembers},
                      ClaimCase{"TheMostInTheEndRecord", TUnZip::MaxMembers, false, TUnZipError::ArchiveUnreadable},
                      ClaimCase{"TheMostInTheZip64EndRecord", TUnZip::MaxMembers, true, TUnZipError::ArchiveUnreadable}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UnZipTest, FreeSpaceForOtherProgramsIsKept)
{
    struct statvfs system {};
    ASSERT_EQ(statvfs(QFile::encodeName(out).constData(), &system), 0);
    // f_frsize is the fragment size, in which block counts are given. f_bsize is used only when it
    // is zero.
    const quint64 block = system.f_frsize ? system.f_frsize : system.f_bsize;
    const quint64 available = quint64(system.f_bavail) * block;
    // The reserve is the larger of 16 MiB and one twentieth of the file system. On 100 GiB with 40
    // GiB free, it is 5 GiB. The declared size is then 40 - 2.5 = 37.5 GiB, which fits in what is
    // free but would leave less than the reserve.
    const quint64 reserve = std::max<quint64>(16 << 20, quint64(system.f_blocks) * block / 20);
    // Fits in what is free, not beside the reserve.
    const quint64 declared = available > reserve ? available - reserve / 2 : available + 1;
    WriteZip(archive(), {{"labwork.lbw", "[Header]"}, {"big.bmp", pageText(1000)}});
    DeclareUncompressedSize(archive(), "big.bmp", declared);

    EXPECT_TRUE(extractTo(out).isEmpty());
    EXPECT_EQ(result.Error, TUnZipError::NoSpace);
    EXPECT_EQ(result.Name, out);
    EXPECT_TRUE(outEntries().isEmpty());
}

// ---------------------------------------------------------------- letter case

struct CaseTwinsCase {
    const char* label;
    QList<ZipMember> members;
    QStringList written;        // the folder afterwards
    QStringList reported;       // the name reported for each member
    QMap<QString, QByteArray> contents;
};

void PrintTo(const CaseTwinsCase& c, std::ostream* os) { *os << c.label; }

// The bytes of the literal are taken as written in the source, which is UTF-8. No conversion
// through QString happens.
QByteArray utf8(const char* text) { return QByteArray(text); }

const QList<CaseTwinsCase>& CaseTwinsCases()
{
    // Names are compared without regard to case, Cyrillic Ё and ё included. Every member of a
    // group is reported by the spelling of its group's last member. In AnEarlierNameLastAgain,
    // a.htm, A.HTM and x/a.htm are all reported as "a.htm", and that last one's "3" is the content
    // kept.
    static const QList<CaseTwinsCase> cases{
        {"LaterOfTwoReplacesTheEarlier",
         {{"page.htm", "first"}, {"Page.htm", "second"}},
         {"Page.htm"},
         {"Page.htm", "Page.htm"},
         {{"Page.htm", "second"}}},
        {"TwinsInOtherFolders",
         {{"a/PAGE.HTM", "first"}, {"b.htm", "b"}, {"c\\page.htm", "second"}},
         {"b.htm", "page.htm"},
         {"page.htm", "b.htm", "page.htm"},
         {{"page.htm", "second"}, {"b.htm", "b"}}},
        {"CyrillicInUtf8",
         {{utf8("docs/Теория.htm"), "first", ZIP_FL_ENC_UTF_8},
          {utf8("ТЕОРИЯ.HTM"), "second", ZIP_FL_ENC_UTF_8},
          {utf8("ёлка.htm"), "1", ZIP_FL_ENC_UTF_8},
          {utf8("ЁЛКА.htm"), "2", ZIP_FL_ENC_UTF_8},
          {utf8("Ёлка.htm"), "3", ZIP_FL_ENC_UTF_8}},
         {"Ёлка.htm", "ТЕОРИЯ.HTM"},
         {"ТЕОРИЯ.HTM", "ТЕОРИЯ.HTM", "Ёлка.htm", "Ёлка.htm", "Ёлка.htm"},
         {{"ТЕОРИЯ.HTM", "second"}, {"Ёлка.htm", "3"}}},
        {"CyrillicInTheDosCodePage",
         {{ibm866(QStringLiteral("СХЕМА.INI")), "first"}, {ibm866(QStringLiteral("схема.ini")), "second"}},
         {"схема.ini"},
         {"схема.ini", "схема.ini"},
         {{"схема.ini", "second"}}},
        {"AnEarlierNameLastAgain",
         {{"a.htm", "1"}, {"A.HTM", "2"}, {"b.htm", "b"}, {"x/a.htm", "3"}},
         {"a.htm", "b.htm"},
         {"a.htm", "a.htm", "b.htm", "a.htm"},
         {{"a.htm", "3"}, {"b.htm", "b"}}},
        // Letters that only look alike are no twins: Latin "C" and Cyrillic "С".
        {"LookAlikesStayApart",
         {{utf8("Cхема.ini"), "latin", ZIP_FL_ENC_UTF_8}, {utf8("Схема.ini"), "cyrillic", ZIP_FL_ENC_UTF_8}},
         {"Cхема.ini", "Схема.ini"},
         {"Cхема.ini", "Схема.ini"},
         {{"Cхема.ini", "latin"}, {"Схема.ini", "cyrillic"}}},
    };
    return cases;
}

class UnZipCaseTwinsTest : public UnZipTest, public ::testing::WithParamInterface<CaseTwinsCase> {};

TEST_P(UnZipCaseTwinsTest, OfNamesThatDifferInCaseOnlyTheLastIsWrittenAndEachIsReportedByIt)
{
    const CaseTwinsCase& c = GetParam();
    const auto reported = extract(c.members);
    ASSERT_TRUE(result.Ok());
    QList<Reported> expected;
    for (const QString& name : c.reported) expected.append(inOut(name));
    EXPECT_EQ(reported, expected);
    // Sorted because outEntries lists entries by name.
    QStringList written = c.written;
    written.sort();
    EXPECT_EQ(outEntries(), written);
    for (auto it = c.contents.cbegin(); it != c.contents.cend(); ++it)
        EXPECT_EQ(readFile(inOut(it.key())), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, UnZipCaseTwinsTest, ::testing::ValuesIn(CaseTwinsCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(UnZipArcType, OnlyAPlainZipArchiveIsAtZip)
{
    TempDir dir;
    WriteZip(dir.file("plain.zip"), {{"labwork.lbw", "[Header]"}});
    const QByteArray zip = readFile(dir.file("plain.zip"));
    dir.writeBytes("empty-archive.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // A stub before the ZIP data is not taken for a plain archive and counts as atOther.
    dir.writeBytes("stub.exe", QByteArray("MZ\x90\0 self-extractor stub ", 26) + zip);
    dir.writeBytes("spanned.zip", QByteArray("PK\x07\x08", 4) + zip);
    dir.writeBytes("text.lbw", "[Header]\r\nTitle=x\r\n");
    dir.writeBytes("empty.lwz", "");
    dir.writeBytes("damaged.zip", zip.left(zip.size() / 2));
    QDir(dir.path()).mkdir("folder.zip");
    dir.makeFifo("fifo.lwz");

    const struct {
        const char* file;
        TArcType type;
    } cases[] = {
        {"plain.zip", TArcType::atZip},     {"empty-archive.zip", TArcType::atZip},
        {"stub.exe", TArcType::atOther},    {"spanned.zip", TArcType::atZipMV},
        {"text.lbw", TArcType::atOther},    {"empty.lwz", TArcType::atOther},
        {"damaged.zip", TArcType::atOther}, {"missing.zip", TArcType::atNone},
        {"folder.zip", TArcType::atNone},   {"fifo.lwz", TArcType::atNone},
    };
    for (const auto& c : cases) {
        TUnZip unzip;
        unzip.ArchiveFile = dir.file(c.file);
        EXPECT_EQ(unzip.ArcType(), c.type) << c.file;
    }
}

}  // namespace
