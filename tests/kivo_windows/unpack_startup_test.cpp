// Start-up from a package that cannot be unpacked whole, or only with a
// member whose bytes are not those packed: the error box names the package
// and the reason, the start-up ends, and the unpack folder keeps nothing of
// the package.

#include "testfiles.h"
#include "zipfiles.h"
#include "uLabWork.h"
#include "uMenuForm.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using testing_support::Ansi;
using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::DeclareUncompressedSize;
using testing_support::DirectoryEntry;
using testing_support::RecordsOf;
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WriteZip;
using testing_support::WriteZipOfRecords;
using testing_support::ZipMember;

namespace {

const char* const Damaged = "Ошибка загрузки: поврежден файл данных \"%1\".\nЗавершение работы программы.";
const char* const Unwritable =
    "Ошибка распаковки файла данных \"%1\".\nНедостаточно места или ошибка записи в папке \"%2\".\n"
    "Завершение работы программы.";

QList<ZipMember> LabMembers()
{
    return {{"lab/labwork.lbw", Ansi(QStringLiteral("[Header]\nTitle=Лаба\nAuthor=Автор\n"))},
            {"docs/a.htm", QByteArray(200 * 1024, 'a')},
            {"pics/b.bmp", "b"}};
}

void WriteLab(const QString& path) { WriteZip(path, LabMembers()); }

// 32 entries of the central directory that name one record of 8 MiB of
// deflated data: 256 MiB unpacked from a package of a few KiB.
void WriteSharedRecord(const QString& path)
{
    const testing_support::MemberRecords record = RecordsOf({"m00.htm", QByteArray(8 << 20, ' ')});
    QList<DirectoryEntry> entries;
    for (int i = 0; i < 32; ++i)
        entries.append({record.central, 0, QStringLiteral("m%1.htm").arg(i, 2, 10, QChar(u'0')).toUtf8(), {}});
    WriteZipOfRecords(path, record.local, entries);
}

// End records alone, whose Zip64 record claims one member more than the most.
void WriteManyMembers(const QString& path)
{
    testing_support::WriteEndRecordsClaiming(path, platform::TUnZip::MaxMembers + 1, true);
}

// The lab description altered after packing: its check value does not match.
void WriteAlteredDescription(const QString& path)
{
    QList<ZipMember> members = LabMembers();
    members.first().stored = true;
    WriteZip(path, members);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype title = bytes.indexOf(Ansi(QStringLiteral("Лаба")));
    ASSERT_GE(title, 0);
    bytes[title] = 'X';
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void WriteTwoDirectories(const QString& path)
{
    testing_support::WriteZipOfTwoDirectories(path, testing_support::TwoDirectories::HonestLast);
}

void WriteNameTooLong(const QString& path)
{
    QList<ZipMember> members = LabMembers();
    members.append({"docs/" + QByteArray(300, 'n'), "n"});
    WriteZip(path, members);
}

struct UnpackCase {
    const char* label;
    void (*writePackage)(const QString& path);
    QByteArray declaredMember;  // the member whose declared size is then patched, if any
    quint64 declaredSize;
    const char* text;           // the box text, with the package and the unpack folder
};

void PrintTo(const UnpackCase& c, std::ostream* os) { *os << c.label; }

class UnpackStartUpTest : public ::testing::TestWithParam<UnpackCase> {
protected:
    QString unpackFolder() const { return m_runtime.path() + QStringLiteral("/dovratmp"); }
    QStringList unpacked() const
    {
        return QDir(unpackFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    }

    RuntimeFolder m_runtime;
    TempDir m_start;
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
};

TEST_P(UnpackStartUpTest, FailedUnpackingShowsTheBoxEndsTheStartUpAndLeavesNothingOfThePackage)
{
    const UnpackCase& c = GetParam();
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    m_runtime.writeBytes("dovratmp/earlier.txt", "left by an earlier run");
    const QStringList before = unpacked();
    const QString package = m_start.file("pack.lwz");
    c.writePackage(package);
    if (!c.declaredMember.isEmpty()) DeclareUncompressedSize(package, c.declaredMember, c.declaredSize);

    auto form = std::make_unique<TMainForm>(QStringList{"pack.lwz"});

    EXPECT_FALSE(form->StartedUp());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(LabWork, nullptr);
    EXPECT_TRUE(form->FExtractedFiles.isEmpty());
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    const platform::BoxRequest& box = m_boxes.boxes().first();
    EXPECT_EQ(box.text, QString::fromUtf8(c.text).arg(QStringLiteral("pack.lwz"), unpackFolder()));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.kind, platform::BoxKind::MessageBox);
    EXPECT_EQ(box.owner, form.get());
    EXPECT_EQ(unpacked(), before);

    form.reset();
    EXPECT_EQ(unpacked(), before);
    QFile earlier(unpackFolder() + QStringLiteral("/earlier.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "left by an earlier run");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UnpackStartUpTest,
    ::testing::Values(UnpackCase{"TooBigForTheUnpackFolder", WriteLab, "pics/b.bmp", quint64(1) << 60, Unwritable},
                      UnpackCase{"MemberInflatesBeyondItsDeclaredSize", WriteLab, "docs/a.htm", 1000, Damaged},
                      UnpackCase{"FileCannotBeWritten", WriteNameTooLong, {}, 0, Unwritable},
                      UnpackCase{"MembersShareOneRecord", WriteSharedRecord, {}, 0, Damaged},
                      UnpackCase{"DescriptionAlteredAfterPacking", WriteAlteredDescription, {}, 0, Damaged},
                      UnpackCase{"DirectoriesDisagree", WriteTwoDirectories, {}, 0, Damaged},
                      UnpackCase{"MoreMembersThanAnyLab", WriteManyMembers, {}, 0, Unwritable}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
