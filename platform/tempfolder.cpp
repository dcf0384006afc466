#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

const QByteArray RunFolderPrefix("run-");
const char* const LockFileName = "lock";
// Levels below a run folder that a removal enters; a run writes two.
constexpr int DeepestRemoval = 16;

std::function<void()>& removalHook()
{
    static std::function<void()> hook;
    return hook;
}

void beforeRemoval()
{
    if (removalHook()) removalHook()();
}

Descriptor openSubfolder(int folder, const QByteArray& name)
{
    return Descriptor(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A real folder of the user's own that neither its group nor others can write.
bool isPrivateFolder(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the empty folder `name` from `parent` only while that name still
// stands for the folder held as `folder`.
void removeFolderIfSame(int parent, const QByteArray& name, int folder)
{
    struct stat held {}, named {};
    if (::fstat(folder, &held) == 0 && ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameEntry(held, named))
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

// A new folder "prefixXXXXXX" inside the folder, made with mode 0700 as
// mkdtemp makes one; its name, empty when none could be made. The letters
// come from the system's generator, which a process started by fork does
// not share with its parent.
QByteArray makeFreshFolder(int parent, const QByteArray& prefix)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < 6; ++i) name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters) - 1)];
        if (::mkdirat(parent, name.constData(), 0700) == 0) return name;
        if (errno != EEXIST) break;
    }
    return QByteArray();
}

// The names of the entries of a folder held open, "." and ".." aside.
std::vector<QByteArray> entryNames(int folder)
{
    std::vector<QByteArray> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

// Removes everything inside a folder held open, on the file system
// `device`: an entry that is no folder (a link among them) is removed
// itself, a folder is entered through a descriptor and removed once empty. A
// folder on which another file system is mounted, and what lies deeper than
// DeepestRemoval levels, stay.
void removeContents(int folder, dev_t device, int depth)
{
    for (const QByteArray& name : entryNames(folder)) {
        beforeRemoval();
        if (::unlinkat(folder, name.constData(), 0) == 0 || errno != EISDIR) continue;
        const Descriptor subfolder = openSubfolder(folder, name);
        struct stat info {};
        if (!subfolder.valid() || ::fstat(subfolder.get(), &info) != 0 || info.st_dev != device ||
            depth >= DeepestRemoval)
            continue;
        removeContents(subfolder.get(), device, depth + 1);
        removeFolderIfSame(folder, name, subfolder.get());
    }
}

// Removes a run folder held open, with all it holds, from the shared folder.
void removeRunFolder(int shared, const QByteArray& name, int folder)
{
    struct stat info {};
    if (::fstat(folder, &info) != 0) return;
    removeContents(folder, info.st_dev, 1);
    removeFolderIfSame(shared, name, folder);
}

// Whether the run that made a run folder has ended: its lock file can be
// locked, or it has none (its run ended while making or removing the
// folder, since no run is making one while the shared folder is locked).
bool runEnded(int runFolder)
{
    // Opened for writing: on a network file system a lock needs that.
    const Descriptor lock(::openat(runFolder, LockFileName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid()) return errno == ENOENT;
    return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

// The run folders of the user's own in the shared folder whose runs have
// ended, each removed through the descriptor of the folder that it opened.
void removeEndedRuns(int shared)
{
    struct stat sharedInfo {};
    if (::fstat(shared, &sharedInfo) != 0) return;
    for (const QByteArray& name : entryNames(shared)) {
        if (!name.startsWith(RunFolderPrefix)) continue;
        const Descriptor run = openSubfolder(shared, name);
        struct stat info {};
        if (!run.valid() || ::fstat(run.get(), &info) != 0 || info.st_uid != ::geteuid() ||
            info.st_dev != sharedInfo.st_dev)
            continue;
        if (runEnded(run.get())) removeRunFolder(shared, name, run.get());
    }
}

}  // namespace

// ---------------------------------------------------------------- TPrivateFolder

TPrivateFolder& TPrivateFolder::operator=(TPrivateFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::move(other.m_fd);
        m_path = std::move(other.m_path);
        m_runsOnlyParent = std::move(other.m_runsOnlyParent);
        m_runsOnlyName = std::move(other.m_runsOnlyName);
    }
    return *this;
}

TPrivateFolder::~TPrivateFolder() { Close(); }

void TPrivateFolder::Close()
{
    if (m_fd.valid() && runsOnly()) removeFolderIfSame(m_runsOnlyParent.get(), m_runsOnlyName, m_fd.get());
    m_fd = Descriptor(-1);
    m_runsOnlyParent = Descriptor(-1);
    m_runsOnlyName.clear();
}

void TPrivateFolder::makeRunsOnly(int parent, const QByteArray& name)
{
    m_runsOnlyParent = Descriptor(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
    m_runsOnlyName = name;
}

TPrivateFolder TPrivateFolder::At(const QString& path)
{
    TPrivateFolder folder;
    folder.m_path = path;
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid() && isPrivateFolder(fd.get())) folder.m_fd = std::move(fd);
    return folder;
}

TPrivateFolder TPrivateFolder::UserTemp()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        TPrivateFolder folder = At(runtime);
        if (folder.IsOpen()) return folder;
    }
    // The cache folder itself may lie in a place that others share; only
    // the folder made inside it needs to be private.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    QDir().mkpath(cache);
    const Descriptor cacheFolder(::open(QFile::encodeName(cache).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return within(cacheFolder.get(), cache, QStringLiteral("tmp"), false);
}

TPrivateFolder TPrivateFolder::Within(const QString& name) const { return within(m_fd.get(), m_path, name, runsOnly()); }

TPrivateFolder TPrivateFolder::within(int parent, const QString& parentPath, const QString& name,
                                      bool insideRunsOnly)
{
    TPrivateFolder folder;
    folder.m_path = parentPath + u'/' + name;
    if (parent < 0) return folder;
    const QByteArray entry = QFile::encodeName(name);
    ::mkdirat(parent, entry.constData(), 0700);  // when there is none; an entry that is there stays
    Descriptor fd = openSubfolder(parent, entry);
    if (fd.valid() && isPrivateFolder(fd.get())) {
        folder.m_fd = std::move(fd);
        if (insideRunsOnly) folder.makeRunsOnly(parent, entry);
        return folder;
    }
    const QByteArray standIn = makeFreshFolder(parent, entry + '-');
    if (standIn.isEmpty()) return folder;
    fd = openSubfolder(parent, standIn);
    if (!fd.valid() || !isPrivateFolder(fd.get())) {
        ::unlinkat(parent, standIn.constData(), AT_REMOVEDIR);
        return folder;
    }
    folder.m_fd = std::move(fd);
    folder.m_path = parentPath + u'/' + QFile::decodeName(standIn);
    folder.makeRunsOnly(parent, standIn);
    return folder;
}

// ---------------------------------------------------------------- TRunFolder

TRunFolder::~TRunFolder() { Remove(); }

bool TRunFolder::Create(const TPrivateFolder& shared, const QString& filesFolder)
{
    Remove();
    if (!shared.IsOpen()) return false;
    Descriptor sharedFolder(::fcntl(shared.Fd(), F_DUPFD_CLOEXEC, 0));
    // Opened anew, so that its lock is its own and ends when it is closed.
    const Descriptor sharedLock(::openat(shared.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sharedFolder.valid() || !sharedLock.valid()) return false;
    // A file system that cannot lock the folder (some network ones) has no
    // sweep: no run there can tell an ended run from one making its folder.
    if (::flock(sharedLock.get(), LOCK_EX) == 0) removeEndedRuns(sharedFolder.get());

    const QByteArray name = makeFreshFolder(sharedFolder.get(), RunFolderPrefix);
    if (name.isEmpty()) return false;
    Descriptor folder = openSubfolder(sharedFolder.get(), name);
    if (!folder.valid()) {
        ::unlinkat(sharedFolder.get(), name.constData(), AT_REMOVEDIR);
        return false;
    }
    // Not inherited by the programs that the run starts, which would hold
    // the lock after the run has ended.
    Descriptor lock(::openat(folder.get(), LockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const QByteArray filesName = QFile::encodeName(filesFolder);
    const bool locked = isPrivateFolder(folder.get()) && lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
    Descriptor files = locked && ::mkdirat(folder.get(), filesName.constData(), 0700) == 0
                           ? openSubfolder(folder.get(), filesName)
                           : Descriptor(-1);
    if (!files.valid() || !isPrivateFolder(files.get())) {
        removeRunFolder(sharedFolder.get(), name, folder.get());
        return false;
    }
    m_path = shared.Path() + u'/' + QFile::decodeName(name);
    m_filesPath = m_path + u'/' + filesFolder;
    m_name = name;
    m_filesName = filesName;
    m_shared = std::move(sharedFolder);
    m_folder = std::move(folder);
    m_files = std::move(files);
    m_lock = std::move(lock);
    return true;
}

bool TRunFolder::EnterFilesFolder() const { return m_files.valid() && ::fchdir(m_files.get()) == 0; }

void TRunFolder::RemoveFiles(const QStringList& names) const
{
    if (!m_files.valid()) return;
    for (const QString& name : names) {
        if (name.contains(u'/')) continue;
        beforeRemoval();
        ::unlinkat(m_files.get(), QFile::encodeName(name).constData(), 0);
    }
}

void TRunFolder::Remove()
{
    if (!m_folder.valid()) return;
    m_files = Descriptor(-1);
    const bool emptied = ::unlinkat(m_folder.get(), m_filesName.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    if (emptied) {
        ::unlinkat(m_folder.get(), LockFileName, 0);
        removeFolderIfSame(m_shared.get(), m_name, m_folder.get());
    }
    m_lock = Descriptor(-1);
    m_folder = Descriptor(-1);
    m_shared = Descriptor(-1);
    m_path.clear();
    m_filesPath.clear();
    m_name.clear();
    m_filesName.clear();
}

std::function<void()> SetRemovalHook(std::function<void()> hook) { return std::exchange(removalHook(), std::move(hook)); }

}  // namespace platform
