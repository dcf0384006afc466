// Start-up from a package that cannot be unpacked whole: the error box names
// the package and the reason, the start-up ends, and the unpack folder keeps
// nothing of the package.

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
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WriteZip;
using testing_support::ZipMember;

namespace {

const char* const Damaged = "Ошибка загрузки: поврежден файл данных \"%1\".\nЗавершение работы программы.";
const char* const Unwritable =
    "Ошибка распаковки файла данных \"%1\".\nНедостаточно места или ошибка записи в папке \"%2\".\n"
    "Завершение работы программы.";

struct UnpackCase {
    const char* label;
    QByteArray declaredMember;  // the member whose declared size is patched, if any
    quint64 declaredSize;
    QString folderAtTarget;     // a folder planted in the unpack folder, if any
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
    if (!c.folderAtTarget.isEmpty()) QDir(unpackFolder()).mkdir(c.folderAtTarget);
    const QStringList before = unpacked();
    const QString package = m_start.file("pack.lwz");
    WriteZip(package, {{"lab/labwork.lbw", Ansi(QStringLiteral("[Header]\nTitle=Лаба\nAuthor=Автор\n"))},
                       {"docs/a.htm", QByteArray(200 * 1024, 'a')},
                       {"pics/b.bmp", "b"}});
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
    ::testing::Values(UnpackCase{"TooBigForTheUnpackFolder", "pics/b.bmp", quint64(1) << 60, {}, Unwritable},
                      UnpackCase{"MemberInflatesBeyondItsDeclaredSize", "docs/a.htm", 1000, {}, Damaged},
                      UnpackCase{"FileCannotBeWritten", {}, 0, QStringLiteral("a.htm"), Unwritable}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
