#include "testfiles.h"
#include "zipfiles.h"
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <list>
#include <sys/stat.h>

using platform::TArcType;
using platform::TUnZip;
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
