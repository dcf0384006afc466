#include "tempfolder.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::EnsurePrivateFolder;
using testing_support::TempDir;

namespace {

mode_t permissions(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(-1);
}

TEST(TempFolder, UserTempFolderIsARealFolderOnlyTheUserCanEnter)
{
    const QString folder = platform::UserTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_NE(folder, QStringLiteral("/tmp"));
}

TEST(TempFolder, MissingFolderIsMadePrivate)
{
    TempDir dir;
    const QString folder = dir.file("dovratmp");
    EXPECT_TRUE(EnsurePrivateFolder(folder));
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_TRUE(EnsurePrivateFolder(folder));  // already there
}

TEST(TempFolder, AnythingButARealFolderIsRefusedAndLeftAlone)
{
    TempDir dir;
    const QString target = dir.file("elsewhere");
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, dir.file("link")));
    ASSERT_TRUE(QFile::link(dir.file("nowhere"), dir.file("dangling")));
    dir.writeBytes("file", "x");

    for (const char* name : {"link", "dangling", "file"}) {
        EXPECT_FALSE(EnsurePrivateFolder(dir.file(name))) << name;
        EXPECT_FALSE(QFileInfo(dir.file(name)).isDir() && !QFileInfo(dir.file(name)).isSymLink()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("nowhere")));  // the dangling link was not followed
}

}  // namespace
