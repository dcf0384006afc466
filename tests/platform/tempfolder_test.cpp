#include "tempfolder.h"
#include "testfiles.h"
#include "unzip.h"
#include "zipfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::EnsurePrivateFolder;
using platform::TRunFolder;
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

// ---------------------------------------------------------------- run folders

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A run in a process of its own: it makes its run folder in the shared
// folder, writes a file into it, says so through a pipe, and ends (without
// removing its folder, as when it is killed) once the pipe is closed.
class OtherRun {
public:
    explicit OtherRun(const QString& shared)
    {
        int ready[2], end[2];
        if (pipe(ready) != 0 || pipe(end) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            static TRunFolder run;  // never destroyed: the child ends with _exit
            const bool made = run.Create(shared, QStringLiteral("lab"));
            QFile page(run.FilesPath() + QStringLiteral("/a.htm"));
            const bool written = made && page.open(QIODevice::WriteOnly) && page.write("other") == 5;
            page.close();
            const char answer = written ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1) _exit(1);
            char none;
            while (::read(end[0], &none, 1) > 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(end[0]);
        m_end = end[1];
        char answer = '0';
        m_started = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~OtherRun() { End(); }
    bool Started() const { return m_started; }
    void End()
    {
        if (m_end < 0) return;
        ::close(m_end);
        m_end = -1;
        waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
    int m_end = -1;
    bool m_started = false;
};

TEST(RunFolder, IsPrivateHoldsItsLockBesideTheFilesFolderAndIsRemovedWhenItsFilesAreGone)
{
    TempDir shared;
    TRunFolder run;
    ASSERT_TRUE(run.Create(shared.path(), QStringLiteral("lab")));
    EXPECT_EQ(QFileInfo(run.Path()).dir().canonicalPath(), QFileInfo(shared.path()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(run.Path()).fileName().startsWith(QStringLiteral("run-")));
    EXPECT_EQ(permissions(run.Path()), 0700u);
    EXPECT_EQ(run.FilesPath(), run.Path() + QStringLiteral("/lab"));
    EXPECT_EQ(entriesOf(run.Path()), (QStringList{"lab", "lock"}));
    EXPECT_TRUE(entriesOf(run.FilesPath()).isEmpty());

    TRunFolder second;
    ASSERT_TRUE(second.Create(shared.path(), QStringLiteral("lab")));
    EXPECT_NE(second.Path(), run.Path());
    EXPECT_TRUE(QFileInfo(run.Path()).isDir());  // a running run's folder stays

    second.Remove();
    run.Remove();
    EXPECT_TRUE(entriesOf(shared.path()).isEmpty());
}

TEST(RunFolder, ARunningRunsFolderStaysAndAnEndedRunsFolderIsRemovedByTheNextRun)
{
    TempDir shared;
    shared.writeBytes("earlier.txt", "not a run's");
    shared.writeBytes("run-file", "not a folder");
    OtherRun other(shared.path());
    ASSERT_TRUE(other.Started());
    const QStringList withOther = entriesOf(shared.path());
    ASSERT_EQ(withOther.size(), 3);
    QString otherFolder;
    for (const QString& name : withOther)
        if (QFileInfo(shared.file(name)).isDir()) otherFolder = shared.file(name);
    ASSERT_FALSE(otherFolder.isEmpty());

    {
        TRunFolder run;
        ASSERT_TRUE(run.Create(shared.path(), QStringLiteral("lab")));
        QFile page(otherFolder + QStringLiteral("/lab/a.htm"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), "other");
    }  // this run ends and removes its own folder only
    EXPECT_EQ(entriesOf(shared.path()), withOther);

    other.End();
    TRunFolder next;
    ASSERT_TRUE(next.Create(shared.path(), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(otherFolder));
    next.Remove();
    EXPECT_EQ(entriesOf(shared.path()), (QStringList{"earlier.txt", "run-file"}));
}

TEST(RunFolder, FolderWhoseFilesRemainStaysUntilALaterRun)
{
    TempDir shared;
    TRunFolder run;
    ASSERT_TRUE(run.Create(shared.path(), QStringLiteral("lab")));
    const QString folder = run.Path();
    QFile left(run.FilesPath() + QStringLiteral("/left.htm"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    run.Remove();
    EXPECT_TRUE(QFileInfo::exists(left.fileName()));

    TRunFolder later;
    ASSERT_TRUE(later.Create(shared.path(), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(RunFolder, NoneIsMadeInAFolderThatIsNoRealFolder)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkdir(dir.file("real")));
    ASSERT_TRUE(QFile::link(dir.file("real"), dir.file("link")));
    for (const char* name : {"link", "missing"}) {
        TRunFolder run;
        EXPECT_FALSE(run.Create(dir.file(name), QStringLiteral("lab"))) << name;
        EXPECT_TRUE(run.Path().isEmpty());
    }
    EXPECT_TRUE(entriesOf(dir.file("real")).isEmpty());
}

TEST(RunFolder, PartialFileOfARunKilledWhileUnpackingIsRemovedWithItsFolderByTheNextRun)
{
    TempDir shared, source;
    const QString archive = source.file("pack.zip");
    QByteArray page;
    for (int line = 0; page.size() < (1 << 20); ++line) page += "<p>" + QByteArray::number(line) + "</p>\r\n";
    testing_support::WriteZip(archive, {{"big.bmp", page}});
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
        static TRunFolder run;
        if (!run.Create(shared.path(), QStringLiteral("lab"))) _exit(1);
        platform::TUnZip unzip;
        unzip.ArchiveFile = archive;
        unzip.ExtractDir = run.FilesPath();
        unzip.WorkDir = run.Path();
        unzip.Extract();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const QStringList left = entriesOf(shared.path());
    ASSERT_EQ(left.size(), 1);
    const QString killed = shared.file(left.first());
    const QStringList killedEntries = entriesOf(killed);
    ASSERT_EQ(killedEntries.size(), 3);  // the partial file beside the lock, outside the files folder
    EXPECT_TRUE(killedEntries.first().startsWith(QStringLiteral(".unzip-"))) << killedEntries.first().toStdString();
    EXPECT_TRUE(entriesOf(killed + QStringLiteral("/lab")).isEmpty());

    TRunFolder next;
    ASSERT_TRUE(next.Create(shared.path(), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_EQ(entriesOf(shared.path()), QStringList{QFileInfo(next.Path()).fileName()});
}

}  // namespace
