#include "testfiles.h"
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <list>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

using platform::TArcType;
using platform::TUnZip;
using testing_support::TempDir;

namespace {

// One member of an archive that a test writes.
struct Member {
    // CP437 stores the name bytes as given, without the UTF-8 flag.
    Member(QByteArray name, QByteArray data, zip_flags_t nameEncoding = ZIP_FL_ENC_CP437)
        : name(std::move(name)), data(std::move(data)), nameEncoding(nameEncoding)
    {
    }
    Member& asSymlink()
    {
        unixMode = 0120777;
        return *this;
    }
    Member& uncompressed()
    {
        stored = true;
        return *this;
    }

    QByteArray name;  // stored bytes of the name
    QByteArray data;
    zip_flags_t nameEncoding;
    std::optional<zip_uint32_t> unixMode;  // file type and permissions made on Unix
    bool stored = false;
};

// Writes a real ZIP archive with libzip.
void writeArchive(const QString& path, const QList<Member>& members)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const Member& member : members) {
        zip_source_t* source = zip_source_buffer(archive, member.data.constData(), zip_uint64_t(member.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.constData(), source, member.nameEncoding);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (member.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, *member.unixMode << 16);
        if (member.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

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

    QList<Reported> extract(const QList<Member>& members)
    {
        writeArchive(archive(), members);
        return extractTo(out);
    }
    QList<Reported> extractTo(const QString& folder)
    {
        QList<Reported> reported;
        TUnZip unzip;
        unzip.ArchiveFile = archive();
        unzip.ExtractDir = folder;
        unzip.OnEnd = [&](const QString& name, bool crcPass) { reported.append({name, crcPass}); };
        unzip.Extract();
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
    const auto reported = extract({Member("passwd", "/etc/passwd").asSymlink(), {"after.txt", "after"}});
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
    writeArchive(archive(), {{"labwork.lbw", "[Header]"}});
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(out, link));
    const QString file = dir.file(QStringLiteral("file"));
    dir.writeBytes(QStringLiteral("file"), "");

    for (const QString& folder : {link, file, dir.file(QStringLiteral("missing"))}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(extractTo(folder).isEmpty());
        EXPECT_TRUE(outEntries().isEmpty());
    }
}

TEST_F(UnZipTest, NamesWithoutTheUtf8FlagAreDosCyrillicAndWithItUtf8)
{
    writeArchive(archive(), {{ibm866(QStringLiteral("Схема.ini")), "dos", ZIP_FL_ENC_CP437},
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
    writeArchive(archive(), {Member("bad.txt", "0123456789abcdef").uncompressed(), Member("good.txt", "fine").uncompressed()});
    QByteArray bytes = readFile(archive());
    const qsizetype at = bytes.indexOf("0123456789abcdef");
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    dir.writeBytes(QStringLiteral("pack.zip"), bytes);

    const auto reported = extractTo(out);
    EXPECT_EQ(reported, (QList<Reported>{{inOut("bad.txt"), false}, {inOut("good.txt"), true}}));
    EXPECT_EQ(readFile(inOut("bad.txt")), "X123456789abcdef");
}

TEST(UnZipArcType, OnlyAPlainZipArchiveIsAtZip)
{
    TempDir dir;
    writeArchive(dir.file("plain.zip"), {{"labwork.lbw", "[Header]"}});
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
