#include "otheruser.h"
#include "tempfolder.h"
#include "testfiles.h"
#include "unzip.h"
#include "zipfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TPrivateFolder;
using platform::TRunFolder;
using testing_support::EnvironmentGuard;
using testing_support::OtherUser;
using testing_support::SharedPlace;
using testing_support::TempDir;
using testing_support::TreeOf;

namespace {

// Uses lstat, so a symbolic link reports its own mode and not its target's. The 07777 mask keeps
// the permission bits together with the setuid, setgid and sticky bits, so a folder with any extra
// bit set fails a comparison with 0700. When lstat fails, the result is mode_t(-1), which never
// equals 0700.
mode_t permissions(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(-1);
}

// The folder must be open, must be a real folder rather than a link, must have mode exactly 0700,
// and must not be the shared /tmp.
TEST(TempFolder, UserTempFolderIsARealFolderOnlyTheUserCanEnter)
{
    const TPrivateFolder folder = TPrivateFolder::UserTemp();
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_FALSE(QFileInfo(folder.Path()).isSymLink());
    EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
    EXPECT_EQ(permissions(folder.Path()), 0700u);
    EXPECT_NE(folder.Path(), QStringLiteral("/tmp"));
}

// Without a private runtime folder: "tmp" in the cache folder, which may
// itself lie in a place that others share.
TEST(TempFolder, WithoutAPrivateRuntimeFolderTheCacheFolderHoldsIt)
{
    // Both folders are opened to every user with mode 0777. "open" stands for a runtime folder
    // that others can write into, and "cache" for a cache folder that lies in a shared place.
    TempDir open, cache;
    ASSERT_EQ(chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(cache.path()).constData(), 0777), 0);
    const EnvironmentGuard cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // Three runtime values are each passed over: unset (empty), a relative path, and a folder that
    // every user can write into. Each time the cache folder's "tmp" is used instead.
    for (const QByteArray& runtime : {QByteArray(), QByteArray("relative/runtime"), QFile::encodeName(open.path())}) {
        SCOPED_TRACE(runtime.toStdString());
        const EnvironmentGuard runtimeDir("XDG_RUNTIME_DIR", runtime);
        const TPrivateFolder folder = TPrivateFolder::UserTemp();
        ASSERT_TRUE(folder.IsOpen());
        EXPECT_EQ(folder.Path(), cache.file("tmp"));
        EXPECT_EQ(permissions(folder.Path()), 0700u);
    }
    // An empty "open" shows that the world-writable runtime folder was only looked at and nothing
    // was made in it.
    EXPECT_EQ(QDir(open.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// "cache" is made a regular file, so "cache/tmp" cannot be created beneath it.
TEST(TempFolder, NoneIsHadWhereTheCacheFolderCannotBeMade)
{
    TempDir dir;
    dir.writeBytes("cache", "a file");
    const EnvironmentGuard runtimeDir("XDG_RUNTIME_DIR", QByteArray());
    const EnvironmentGuard cacheHome("XDG_CACHE_HOME", QFile::encodeName(dir.file("cache")));
    const TPrivateFolder temp = TPrivateFolder::UserTemp();
    // A folder that failed to open still carries the path it was meant to have, and Within on it
    // gives a closed folder with the joined path. A caller can therefore name the place in a
    // message without checking first.
    EXPECT_FALSE(temp.IsOpen());
    EXPECT_EQ(temp.Path(), dir.file("cache/tmp"));
    const TPrivateFolder unpack = temp.Within(QStringLiteral("dovratmp"));
    EXPECT_FALSE(unpack.IsOpen());
    EXPECT_EQ(unpack.Path(), dir.file("cache/tmp/dovratmp"));
}

// At opens the temporary folder itself. Within makes "dovratmp" the first time, and on the second
// pass accepts the private folder that is already there under the same path.
TEST(TempFolder, MissingFolderIsMadePrivate)
{
    TempDir dir;
    const TPrivateFolder parent = TPrivateFolder::At(dir.path());
    ASSERT_TRUE(parent.IsOpen());
    for (int time = 0; time < 2; ++time) {  // made, then already there
        const TPrivateFolder folder = parent.Within(QStringLiteral("dovratmp"));
        ASSERT_TRUE(folder.IsOpen());
        EXPECT_EQ(folder.Path(), dir.file("dovratmp"));
        EXPECT_EQ(permissions(folder.Path()), 0700u);
    }
    EXPECT_TRUE(QFileInfo(dir.file("dovratmp")).isDir());  // the folder that was asked for stays
}

// An entry in the way that is no private folder is left as it is; a folder
// of the run's own stands in for it, and goes when the run lets it go.
struct EntryInTheWay {
    const char* label;
    std::function<void(const TempDir& dir)> make;  // the entry "dovratmp"
    bool needsRoot;                                // to give it to another user
};

// Gives each parameter its label in gtest output, in place of a byte dump of the struct.
void PrintTo(const EntryInTheWay& c, std::ostream* os) { *os << c.label; }

class EntryInTheWayTest : public ::testing::TestWithParam<EntryInTheWay> {};

TEST_P(EntryInTheWayTest, IsLeftAloneAndAPrivateFolderOfTheRunsOwnStandsInForIt)
{
    // The "elsewhere" folder is made before make runs, so that the link case has a real folder to
    // point at. The snapshot "before" records the entry in the way exactly as it was made.
    const EntryInTheWay& c = GetParam();
    if (c.needsRoot && !OtherUser::Available()) GTEST_SKIP() << "only root can give a folder to another user";
    TempDir dir;
    ASSERT_TRUE(QDir().mkdir(dir.file("elsewhere")));
    c.make(dir);
    const auto before = TreeOf(dir.path());

    TPrivateFolder folder = TPrivateFolder::At(dir.path()).Within(QStringLiteral("dovratmp"));
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_TRUE(folder.Path().startsWith(dir.file("dovratmp-"))) << folder.Path().toStdString();
    EXPECT_EQ(folder.Path().size(), dir.file("dovratmp-XXXXXX").size());
    EXPECT_TRUE(testing_support::IsPrivateFolder(folder.Path()));
    EXPECT_EQ(permissions(folder.Path()), 0700u);
    auto withStandIn = TreeOf(dir.path());
    withStandIn.remove(QFileInfo(folder.Path()).fileName());
    EXPECT_EQ(withStandIn, before);
    EXPECT_FALSE(QFileInfo::exists(dir.file("nowhere")));  // a dangling link was not followed

    // What is made in it is the run's only too. One that still holds
    // something stays; an empty one goes.
    TPrivateFolder inner = folder.Within(QStringLiteral("inner"));
    ASSERT_TRUE(inner.IsOpen());
    EXPECT_EQ(inner.Path(), folder.Path() + QStringLiteral("/inner"));
    TPrivateFolder kept = TPrivateFolder::At(dir.path()).Within(QStringLiteral("dovratmp"));
    ASSERT_TRUE(kept.IsOpen());
    ASSERT_NE(kept.Path(), folder.Path());
    dir.writeBytes(QDir(dir.path()).relativeFilePath(kept.Path()) + QStringLiteral("/left.htm"), "left");
    // Closing goes innermost first, so "folder" is empty when it is closed and is removed. "kept"
    // still holds left.htm, so it stays.
    inner.Close();
    folder.Close();
    kept.Close();
    EXPECT_FALSE(QFileInfo::exists(folder.Path()));
    EXPECT_TRUE(QFileInfo::exists(kept.Path() + QStringLiteral("/left.htm")));
}

// Six entries stand in the way: a link to a folder, a dangling link, a file, a folder others can
// write, a folder its group can write, and another user's folder. Only the last needs root.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryInTheWayTest,
    ::testing::Values(
        EntryInTheWay{"LinkToAFolder",
                      [](const TempDir& dir) { ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("dovratmp"))); },
                      false},
        EntryInTheWay{"DanglingLink",
                      [](const TempDir& dir) { ASSERT_TRUE(QFile::link(dir.file("nowhere"), dir.file("dovratmp"))); },
                      false},
        EntryInTheWay{"File", [](const TempDir& dir) { dir.writeBytes("dovratmp", "x"); }, false},
        EntryInTheWay{"FolderOthersCanWrite",
                      [](const TempDir& dir) {
                          ASSERT_TRUE(QDir().mkdir(dir.file("dovratmp")));
                          ASSERT_EQ(chmod(QFile::encodeName(dir.file("dovratmp")).constData(), 0777), 0);
                      },
                      false},
        EntryInTheWay{"FolderItsGroupCanWrite",
                      [](const TempDir& dir) {
                          ASSERT_TRUE(QDir().mkdir(dir.file("dovratmp")));
                          ASSERT_EQ(chmod(QFile::encodeName(dir.file("dovratmp")).constData(), 0770), 0);
                      },
                      false},
        EntryInTheWay{"FolderOfAnotherUser",
                      [](const TempDir& dir) {
                          // The folder is made with mode 0700 before it is handed to the other
                          // user. That way only its owner, not its mode, shows it is not the run's
                          // own.
                          const OtherUser other;
                          ASSERT_TRUE(QDir().mkdir(dir.file("dovratmp")));
                          ASSERT_EQ(chmod(QFile::encodeName(dir.file("dovratmp")).constData(), 0700), 0);
                          ASSERT_EQ(chown(QFile::encodeName(dir.file("dovratmp")).constData(), other.Uid(), other.Gid()), 0);
                      },
                      true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- run folders

QStringList entriesOf(const QString& folder)
{
    // Hidden and system entries are listed too, so that lock files, ".unzip-" files and FIFOs are
    // counted. Sorting by name gives the tests a fixed order to compare against.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A run in a process of its own: it makes its run folder in the shared
// folder, writes a file into it, says so through a pipe, and ends (without
// removing its folder, as when it is killed) once the pipe is closed.
class OtherRun {
public:
    // Two pipes are used. The child writes one byte on "ready" to say whether its run folder and
    // file were made. It then blocks reading "end" until the parent closes its write end, or the
    // parent dies, and read returns 0. Each side closes the ends it does not use, so end-of-file
    // can reach the child.
    explicit OtherRun(const QString& shared)
    {
        int ready[2], end[2];
        if (pipe(ready) != 0 || pipe(end) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            static TRunFolder run;  // never destroyed: the child ends with _exit
            const bool made = run.Create(TPrivateFolder::At(shared), QStringLiteral("lab"));
            // The file goes into the files folder, so a later run can check that a running run's
            // files are still there.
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
        // The parent keeps only the write end of "end". Closing it in End is what lets the child
        // finish.
        m_end = end[1];
        char answer = '0';
        // Started is true only when the child answered '1'. A short read, a closed pipe or a '0'
        // all count as not started.
        m_started = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~OtherRun() { End(); }
    bool Started() const { return m_started; }
    // Ending can happen at most once: m_end is set to -1 after the close, so the destructor's call
    // after an explicit End does nothing. waitpid reaps the child, so its folder is left as a
    // killed run leaves it.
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
    ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    // Canonical paths are compared because the temporary folder's path may itself pass through a
    // link.
    EXPECT_EQ(QFileInfo(run.Path()).dir().canonicalPath(), QFileInfo(shared.path()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(run.Path()).fileName().startsWith(QStringLiteral("run-")));
    EXPECT_EQ(permissions(run.Path()), 0700u);
    EXPECT_EQ(run.FilesPath(), run.Path() + QStringLiteral("/lab"));
    // A fresh run folder holds exactly the files folder, named as asked, and "lock", and the files
    // folder starts empty.
    EXPECT_EQ(entriesOf(run.Path()), (QStringList{"lab", "lock"}));
    EXPECT_TRUE(entriesOf(run.FilesPath()).isEmpty());

    // A second Create while the first run still lives must leave the first run's folder alone and
    // make one of its own.
    TRunFolder second;
    ASSERT_TRUE(second.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    EXPECT_NE(second.Path(), run.Path());
    EXPECT_TRUE(QFileInfo(run.Path()).isDir());  // a running run's folder stays

    second.Remove();
    run.Remove();
    EXPECT_TRUE(entriesOf(shared.path()).isEmpty());
}

TEST(RunFolder, ARunningRunsFolderStaysAndAnEndedRunsFolderIsRemovedByTheNextRun)
{
    TempDir shared;
    // A plain file and a regular file whose name starts with "run-" must both survive the sweep,
    // because neither is a run folder.
    shared.writeBytes("earlier.txt", "not a run's");
    shared.writeBytes("run-file", "not a folder");
    OtherRun other(shared.path());
    ASSERT_TRUE(other.Started());
    const QStringList withOther = entriesOf(shared.path());
    // The three entries are the two files and the other run's folder. The loop below picks the
    // folder out as the only directory among them.
    ASSERT_EQ(withOther.size(), 3);
    QString otherFolder;
    for (const QString& name : withOther)
        if (QFileInfo(shared.file(name)).isDir()) otherFolder = shared.file(name);
    ASSERT_FALSE(otherFolder.isEmpty());

    {
        // The file can still be read through the other run's folder, so the sweep by this Create
        // left a running run's folder in place.
        TRunFolder run;
        ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
        QFile page(otherFolder + QStringLiteral("/lab/a.htm"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), "other");
    }  // this run ends and removes its own folder only
    // The scoped run's destructor removed only its own folder, so the entries are the same as with
    // the other run alone.
    EXPECT_EQ(entriesOf(shared.path()), withOther);

    // After the other run ends, its folder is no longer protected, and the next Create removes it.
    other.End();
    TRunFolder next;
    ASSERT_TRUE(next.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(otherFolder));
    next.Remove();
    EXPECT_EQ(entriesOf(shared.path()), (QStringList{"earlier.txt", "run-file"}));
}

TEST(RunFolder, FolderWhoseFilesRemainStaysUntilALaterRun)
{
    TempDir shared;
    TRunFolder run;
    ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    const QString folder = run.Path();
    QFile left(run.FilesPath() + QStringLiteral("/left.htm"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    // Remove does not take away a run folder whose files folder still holds a file; the file is
    // still there afterwards.
    run.Remove();
    EXPECT_TRUE(QFileInfo::exists(left.fileName()));

    // A later run's Create sweeps away the earlier folder, file and all, because the run that made
    // it is gone.
    TRunFolder later;
    ASSERT_TRUE(later.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(RunFolder, NoneIsMadeInAFolderThatIsNoRealFolder)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkdir(dir.file("real")));
    ASSERT_TRUE(QFile::link(dir.file("real"), dir.file("link")));
    // For a link to a real folder and for a missing path, Create fails and leaves Path empty.
    for (const char* name : {"link", "missing"}) {
        TRunFolder run;
        EXPECT_FALSE(run.Create(TPrivateFolder::At(dir.file(name)), QStringLiteral("lab"))) << name;
        EXPECT_TRUE(run.Path().isEmpty());
    }
    // An empty "real" folder shows that nothing was made through the link.
    EXPECT_TRUE(entriesOf(dir.file("real")).isEmpty());
}

TEST(RunFolder, PartialFileOfARunKilledWhileUnpackingIsRemovedWithItsFolderByTheNextRun)
{
    TempDir shared, source;
    const QString archive = source.file("pack.zip");
    QByteArray page;
    // Numbered lines are added until the text passes 1 MiB. The text deflates well, so the archive
    // stays small while extraction writes far beyond the 64 KiB limit set below.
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
        // Only the soft limit is lowered, so the hard limit is kept. Restoring SIGXFSZ to its
        // default action makes the first write past 64 KiB kill the child, as the status check
        // below requires.
        size.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        static TRunFolder run;
        if (!run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab"))) _exit(1);
        platform::TUnZip unzip;
        unzip.ArchiveFile = archive;
        unzip.ExtractDir = run.FilesPath();
        // With the run folder as the work folder, the unpacker's partial temporary file lies
        // beside "lock" and not in the files folder.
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
    // Names are sorted, and "." sorts before letters, so a ".unzip-" entry comes first ahead of
    // "lab" and "lock".
    EXPECT_TRUE(killedEntries.first().startsWith(QStringLiteral(".unzip-"))) << killedEntries.first().toStdString();
    EXPECT_TRUE(entriesOf(killed + QStringLiteral("/lab")).isEmpty());

    // The next run's Create must remove the killed run's folder together with its partial file,
    // leaving only its own folder in the shared place.
    TRunFolder next;
    ASSERT_TRUE(next.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_EQ(entriesOf(shared.path()), QStringList{QFileInfo(next.Path()).fileName()});
}

// ---------------------------------------------------------------- removals

TEST(RunFolder, RemovesOnlyFilesByTheirNamesInsideItsFilesFolder)
{
    TempDir shared;
    TRunFolder run;
    ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    // The files folder's path is made relative to "shared" because writeBytes takes names within
    // the TempDir.
    const QString files = QDir(shared.path()).relativeFilePath(run.FilesPath());
    shared.writeBytes(files + QStringLiteral("/a.htm"), "a");
    shared.writeBytes(files + QStringLiteral("/b.htm"), "b");
    shared.writeBytes(QStringLiteral("b.htm"), "beside the run folder");

    // Only plain names inside the files folder are acted on. "../lock" and "../../b.htm" are names
    // that lead out of it, and a missing name is skipped without failing the rest.
    run.RemoveFiles({"a.htm", "../lock", "../../b.htm", "missing.htm"});
    EXPECT_EQ(entriesOf(run.FilesPath()), QStringList{"b.htm"});
    EXPECT_EQ(entriesOf(run.Path()), (QStringList{"lab", "lock"}));
    EXPECT_TRUE(QFileInfo::exists(shared.file("b.htm")));
}

TEST(RunFolder, EndedRunsFolderIsRemovedWithAllItHoldsAndNoLinkInItIsFollowed)
{
    // "victim" holds files that links inside the ended run's folder point to. A removal that
    // followed any link would change its tree.
    TempDir shared, victim;
    victim.writeBytes("notes.txt", "mine");
    victim.writeBytes("docs/a.htm", "mine too");
    // A "run-" folder with a lock and a files folder, but no running process, is taken for an
    // ended run.
    shared.writeBytes("run-ended/lock", "");
    shared.writeBytes("run-ended/lab/a.htm", "a");
    shared.writeBytes("run-ended/lab/deep/er/b.htm", "b");
    // A link to a folder, a link to a file, a link at the run folder's top level and a FIFO are
    // placed inside the run. Removing a FIFO must not open it, and removing the links must not
    // touch their targets.
    ASSERT_TRUE(QFile::link(victim.file("docs"), shared.file("run-ended/lab/docs")));
    ASSERT_TRUE(QFile::link(victim.file("notes.txt"), shared.file("run-ended/lab/notes.txt")));
    ASSERT_TRUE(QFile::link(victim.path(), shared.file("run-ended/victim")));
    shared.makeFifo("run-ended/lab/pipe");
    // "run-link" is named like a run folder but is a link, so the sweep must leave it and must not
    // remove through it.
    ASSERT_TRUE(QFile::link(victim.path(), shared.file("run-link")));  // no run folder: a link
    const auto victimBefore = TreeOf(victim.path());

    TRunFolder run;
    ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    // Sorted because entriesOf returns names sorted.
    QStringList left{QFileInfo(run.Path()).fileName(), "run-link"};
    left.sort();
    EXPECT_EQ(entriesOf(shared.path()), left);
    EXPECT_EQ(TreeOf(victim.path()), victimBefore);
}

TEST(RunFolder, EndedRunFolderOfAnotherUserStays)
{
    if (!OtherUser::Available()) GTEST_SKIP() << "only root can give a folder to another user";
    const OtherUser other;
    TempDir shared;
    shared.writeBytes("run-other/lab/a.htm", "theirs");
    // Only the run folder itself is given to the other user. This is enough for neither Create's
    // sweep nor this run's Remove to touch it.
    ASSERT_EQ(chown(QFile::encodeName(shared.file("run-other")).constData(), other.Uid(), other.Gid()), 0);
    const auto before = TreeOf(shared.path());

    TRunFolder run;
    ASSERT_TRUE(run.Create(TPrivateFolder::At(shared.path()), QStringLiteral("lab")));
    run.Remove();
    EXPECT_EQ(TreeOf(shared.path()), before);
}

// The student's temporary folder "tmp" in a cache folder that every user can
// write into, as kivo makes it there when the login has no runtime folder:
// another user can move that folder aside and put one of their own in its
// place, with a link where the student's run folder was, while a run removes
// files in it.
class SharedCacheTest : public ::testing::Test {
protected:
    // The environment guards are members, so they are in place before SetUp runs. That makes
    // UserTemp resolve to "tmp" in m_cache, as the path check requires.
    void SetUp() override
    {
        if (!OtherUser::Available()) GTEST_SKIP() << "only root can act as another user";
        m_unpack = TPrivateFolder::UserTemp().Within(QStringLiteral("dovratmp"));
        ASSERT_TRUE(m_unpack.IsOpen());
        ASSERT_EQ(m_unpack.Path(), m_cache.file("tmp/dovratmp"));
        // The victim's file names match those in the run folders below, so a removal sent there by
        // name would delete them.
        m_victim.writeBytes("a.htm", "the student's own");
        m_victim.writeBytes("labwork.lbw", "the student's own too");
        m_victim.writeBytes("lab/a.htm", "and this one");
    }
    // The swap that the other user makes: the student's "tmp" goes to "moved".
    bool swapFor(const QString& linkInside) const
    {
        // The folder goes to "moved", and a link inside the replacement points at the victim
        // folder.
        return m_other.SwapFolder(m_cache.file("tmp"), m_cache.file("moved"), linkInside, m_victim.path());
    }

    // Members are built in the order declared. m_cache must come before m_cacheHome, whose value
    // is m_cache's path, and the guards must come before m_unpack, which is set in SetUp. They are
    // destroyed in reverse order.
    const OtherUser m_other;
    SharedPlace m_cache;
    TempDir m_victim;
    EnvironmentGuard m_runtime{"XDG_RUNTIME_DIR", QByteArray()};
    EnvironmentGuard m_cacheHome{"XDG_CACHE_HOME", QFile::encodeName(m_cache.path())};
    TPrivateFolder m_unpack;
};

TEST_F(SharedCacheTest, SwapWhileAnEndedRunsFolderIsRemovedLeadsTheRemovalNowhereElse)
{
    // The ended run holds a lock and two files in its files folder, named like the victim's, so
    // the sweep has files to remove when the swap happens.
    const QString ended = m_unpack.Path() + QStringLiteral("/run-ended");
    for (const char* name : {"lock", "lab/a.htm", "lab/labwork.lbw"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ended + u'/' + name).path()));
        QFile file(ended + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto victimBefore = TreeOf(m_victim.path());
    // The swap happens at the first removal, so it falls between the sweep finding "run-ended" and
    // removing what lies inside it.
    const testing_support::AtFirstRemoval swap([&] { EXPECT_TRUE(swapFor(QStringLiteral("dovratmp/run-ended"))); });

    TRunFolder run;
    ASSERT_TRUE(run.Create(m_unpack, QStringLiteral("lab")));
    ASSERT_TRUE(swap.Happened());
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);
    // The ended run's folder is gone from where the sweep began, and the new
    // run's folder is made there.
    EXPECT_EQ(entriesOf(m_cache.file("moved/dovratmp")), QStringList{QFileInfo(run.Path()).fileName()});
    EXPECT_TRUE(QFileInfo(m_cache.file("tmp/dovratmp/run-ended")).isSymLink());  // the other user's link stays
}

TEST_F(SharedCacheTest, SwapWhileARunsFilesAreRemovedLeadsTheRemovalNowhereElse)
{
    TRunFolder run;
    ASSERT_TRUE(run.Create(m_unpack, QStringLiteral("lab")));
    // Files named like the victim's are put in the files folder, so that a removal sent through
    // the swapped link would hit the victim's a.htm and labwork.lbw.
    for (const char* name : {"a.htm", "labwork.lbw"}) {
        QFile file(run.FilesPath() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString runName = QFileInfo(run.Path()).fileName();
    const auto victimBefore = TreeOf(m_victim.path());
    const testing_support::AtFirstRemoval swap([&] { EXPECT_TRUE(swapFor(QStringLiteral("dovratmp/") + runName + "/lab")); });

    // The swap places a link where this run's files folder was, as the removal begins. The names
    // must still be removed from the folder that was opened.
    run.RemoveFiles({"a.htm", "labwork.lbw"});
    ASSERT_TRUE(swap.Happened());
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);
    EXPECT_TRUE(entriesOf(m_cache.file("moved/dovratmp/") + runName + "/lab").isEmpty());
    // After the swap, Remove still removes the run folder from where it really is, leaving
    // "moved/dovratmp" empty and the victim unchanged.
    run.Remove();
    EXPECT_TRUE(entriesOf(m_cache.file("moved/dovratmp")).isEmpty());
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);
}

}  // namespace
