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
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
void PrintTo(TUnZipError error, std::ostream* os)
{
    const char* const names[] = {"None", "FolderUnusable", "ArchiveUnreadable", "NoSpace", "WriteFailed", "MemberDamaged"};
    *os << names[int(error)];
}
}  // namespace platform

using platform::TArcType;
using platform::TUnZip;
using platform::TUnZipError;
using platform::TUnZipResult;
using testing_support::DeclareUncompressedSize;
using testing_support::TempDir;
using testing_support::WriteZip;
using testing_support::ZipMember;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ibm866(const QString& text)
{
    QStringEncoder encoder("IBM866");
    return encoder.encode(text);
}

struct Reported {
    QString fileName;
    bool crcPass;
    bool operator==(const Reported& other) const { return fileName == other.fileName && crcPass == other.crcPass; }
};

void PrintTo(const Reported& r, std::ostream* os) { *os << r.fileName.toStdString() << (r.crcPass ? " ok" : " bad"); }

// An archive "pack.zip" and an unpack folder "out" in a fresh temporary folder.
class UnZipTest : public ::testing::Test {
protected:
    UnZipTest() : out(dir.file(QStringLiteral("out"))) { QDir().mkdir(out); }

    QList<Reported> extract(const QList<ZipMember>& members)
    {
        WriteZip(archive(), members);
        return extractTo(out);
    }
    QList<Reported> extractTo(const QString& folder, int threads = 0)
    {
        QList<Reported> reported;
        TUnZip unzip;
        unzip.ArchiveFile = archive();
        unzip.ExtractDir = folder;
        unzip.Threads = threads;
        unzip.OnEnd = [&](const QString& name, bool crcPass) { reported.append({name, crcPass}); };
        result = unzip.Extract();
        return reported;
    }
    QString archive() const { return dir.file(QStringLiteral("pack.zip")); }
    QString inOut(const QString& name) const { return out + u'/' + name; }
    QStringList outEntries() const
    {
        return QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempDir dir;
    QString out;
    TUnZipResult result;
};

TEST_F(UnZipTest, WritesEveryFileFlatAndReportsItsFullNameInArchiveOrder)
{
    const auto reported = extract({{"labwork.lbw", "[Header]"}, {"a/b/c.txt", "c"}, {"x\\y.txt", "y"}});
    EXPECT_EQ(reported, (QList<Reported>{{inOut("labwork.lbw"), true}, {inOut("c.txt"), true}, {inOut("y.txt"), true}}));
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

    const auto reported = extract({{"one/same.txt", "first"}, {"two/same.txt", "second"}});
    EXPECT_EQ(reported, (QList<Reported>{{inOut("same.txt"), true}, {inOut("same.txt"), true}}));
    EXPECT_EQ(readFile(inOut("same.txt")), "second");
    EXPECT_EQ(outEntries(), QStringList{"same.txt"});  // no temporary file left behind
}

TEST_F(UnZipTest, HostileNamesNeverLeaveTheFolder)
{
    struct Case {
        QByteArray name;
        QStringList written;
    };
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
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"out", "pack.zip"}));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs/evil")));
    }
}

TEST_F(UnZipTest, LinkMemberIsNotWritten)
{
    const auto reported = extract({ZipMember("passwd", "/etc/passwd").asSymlink(), {"after.txt", "after"}});
    EXPECT_EQ(reported, (QList<Reported>{{inOut("after.txt"), true}}));
    EXPECT_EQ(outEntries(), QStringList{"after.txt"});
}

TEST_F(UnZipTest, LinkPlantedAtTargetIsReplacedAndItsTargetUntouched)
{
    const QString victim = dir.file(QStringLiteral("victim.txt"));
    dir.writeBytes(QStringLiteral("victim.txt"), "keep");
    ASSERT_TRUE(QFile::link(victim, inOut("labwork.lbw")));

    const auto reported = extract({{"labwork.lbw", "new"}});
    EXPECT_EQ(reported, (QList<Reported>{{inOut("labwork.lbw"), true}}));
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
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    ASSERT_EQ(uchar(bytes[7]) & 0x08, 0);

    const auto reported = extractTo(out);
    EXPECT_EQ(reported, (QList<Reported>{{inOut(QStringLiteral("Схема.ini")), true},
                                         {inOut(QStringLiteral("отчёт.txt")), true}}));
    EXPECT_EQ(readFile(inOut(QStringLiteral("Схема.ini"))), "dos");
    EXPECT_EQ(readFile(inOut(QStringLiteral("отчёт.txt"))), "utf");
}

TEST_F(UnZipTest, MemberWithWrongCheckValueIsWrittenAndReportedAsSuch)
{
    WriteZip(archive(), {ZipMember("bad.txt", "0123456789abcdef").uncompressed(), ZipMember("good.txt", "fine").uncompressed()});
    QByteArray bytes = readFile(archive());
    const qsizetype at = bytes.indexOf("0123456789abcdef");
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    dir.writeBytes(QStringLiteral("pack.zip"), bytes);

    const auto reported = extractTo(out);
    EXPECT_EQ(reported, (QList<Reported>{{inOut("bad.txt"), false}, {inOut("good.txt"), true}}));
    EXPECT_EQ(readFile(inOut("bad.txt")), "X123456789abcdef");
}

// ---------------------------------------------------------------- all or nothing

// Text that deflates well, so that a small archive can hold much.
QByteArray pageText(int bytes)
{
    QByteArray text;
    for (int line = 0; text.size() < bytes; ++line) text += "<p>Строка " + QByteArray::number(line) + " страницы.</p>\r\n";
    return text.left(bytes);
}

// Limits the size of the files that this process writes, with the signal
// that the limit raises ignored, so that a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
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
    const auto& [c, threads] = GetParam();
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
        const FileSizeLimit limit(64 * 1024);
        reported = extractTo(out, threads);
    } else {
        reported = extractTo(out, threads);
    }

    EXPECT_EQ(result.Error, c.error);
    EXPECT_EQ(result.Name, *c.concerned ? QString::fromUtf8(c.concerned) : out);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(outEntries(), before);  // no temporary file, no file of this run
    EXPECT_EQ(readFile(inOut("a.txt")), "old");
}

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
        return std::string(std::get<0>(info.param).label) + "_" + std::to_string(std::get<1>(info.param)) + "threads";
    });

TEST_F(UnZipTest, NameTooLongForTheFileSystemStopsBeforeWritingAndIsNamedAsStored)
{
    const QByteArray name = "docs/" + QByteArray(300, 'n');
    extract({{"a.txt", "a"}, {name, "n"}});
    EXPECT_EQ(result.Error, TUnZipError::WriteFailed);
    EXPECT_EQ(result.Name, QString::fromUtf8(name));
    EXPECT_TRUE(outEntries().isEmpty());
}

TEST_F(UnZipTest, ManyMembersOfManySizesAreReportedInArchiveOrderWithTheLastOfANameInPlace)
{
    QList<ZipMember> members;
    QList<Reported> expected;
    QMap<QString, QByteArray> finalContent;
    for (int i = 0; i < 300; ++i) {
        // Sizes that vary against the order, so that the largest-first work
        // and the threads finish members out of archive order.
        const QString name = QStringLiteral("f%1.htm").arg(i % 250);
        const QByteArray data = QByteArray::number(i) + ':' + pageText((i * 7919) % 40000);
        members.append(ZipMember("folder" + QByteArray::number(i % 3) + "/" + name.toUtf8(), data));
        expected.append({inOut(name), true});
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

// ---------------------------------------------------------------- temporary files of earlier runs

pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(UnZipTest, TemporaryFilesOfEndedRunsAreRemovedAndThoseOfRunningOnesKept)
{
    const QByteArray ended = ".unzip-" + QByteArray::number(endedProcess()) + "-5eed";
    const QByteArray running = ".unzip-" + QByteArray::number(getpid()) + "-5eed";
    for (const QByteArray& name : {ended, running, QByteArray(".unzip-9f1c2b7a"), QByteArray("notes.unzip-1")})
        dir.writeBytes(QStringLiteral("out/") + QString::fromUtf8(name), "partial");

    extract({{"labwork.lbw", "[Header]"}});
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(outEntries(), (QStringList{QString::fromUtf8(running), "labwork.lbw", "notes.unzip-1"}));
}

TEST_F(UnZipTest, PartialFileOfAKilledRunIsRemovedByTheNextRun)
{
    WriteZip(archive(), {{"big.bmp", pageText(1 << 20)}});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by the system in the middle of writing: SIGXFSZ at the
        // file-size limit, without a core file.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        TUnZip unzip;
        unzip.ArchiveFile = archive();
        unzip.ExtractDir = out;
        unzip.Extract();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const QStringList left = outEntries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".unzip-%1-").arg(child))) << left.first().toStdString();

    extract({{"labwork.lbw", "[Header]"}});
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(outEntries(), QStringList{"labwork.lbw"});
}

TEST(UnZipArcType, OnlyAPlainZipArchiveIsAtZip)
{
    TempDir dir;
    WriteZip(dir.file("plain.zip"), {{"labwork.lbw", "[Header]"}});
    const QByteArray zip = readFile(dir.file("plain.zip"));
    dir.writeBytes("empty-archive.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    dir.writeBytes("stub.exe", QByteArray("MZ\x90\0 self-extractor stub ", 26) + zip);
    dir.writeBytes("spanned.zip", QByteArray("PK\x07\x08", 4) + zip);
    dir.writeBytes("text.lbw", "[Header]\r\nTitle=x\r\n");
    dir.writeBytes("empty.lwz", "");
    dir.writeBytes("damaged.zip", zip.left(zip.size() / 2));
    QDir(dir.path()).mkdir("folder.zip");

    const struct {
        const char* file;
        TArcType type;
    } cases[] = {
        {"plain.zip", TArcType::atZip},     {"empty-archive.zip", TArcType::atZip},
        {"stub.exe", TArcType::atOther},    {"spanned.zip", TArcType::atZipMV},
        {"text.lbw", TArcType::atOther},    {"empty.lwz", TArcType::atOther},
        {"damaged.zip", TArcType::atOther}, {"missing.zip", TArcType::atNone},
        {"folder.zip", TArcType::atNone},
    };
    for (const auto& c : cases) {
        TUnZip unzip;
        unzip.ArchiveFile = dir.file(c.file);
        EXPECT_EQ(unzip.ArcType(), c.type) << c.file;
    }
}

}  // namespace
