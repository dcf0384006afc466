#include "tempfolder.h"

#include "descriptor.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isRealFolder(const QByteArray& path)
{
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

const QString RunFolderPrefix = QStringLiteral("run-");

QByteArray lockFileOf(const QString& runFolder) { return QFile::encodeName(runFolder + QStringLiteral("/lock")); }

// Whether the run that made a run folder has ended: its lock file can be
// locked, or it has none (its run ended while making or removing the
// folder, since no run is making one while the shared folder is locked).
bool runEnded(const QString& runFolder)
{
    // Opened for writing: on a network file system a lock needs that.
    const Descriptor lock(::open(lockFileOf(runFolder).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid()) return errno == ENOENT;
    return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

void removeEndedRuns(const QString& shared)
{
    const QDir folder(shared, RunFolderPrefix + u'*', QDir::Name,
                      QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    for (const QString& name : folder.entryList()) {
        const QString run = folder.filePath(name);
        if (runEnded(run)) QDir(run).removeRecursively();
    }
}

// ~/.cache/tmp, for a session without a runtime folder.
QString cacheTempFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) return QString();
    const QString folder = cache + QStringLiteral("/tmp");
    return EnsurePrivateFolder(folder) ? folder : QString();
}

}  // namespace

bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (lstat(name.constData(), &info) != 0) mkdir(name.constData(), 0700);
    return isRealFolder(name);
}

TRunFolder::~TRunFolder() { Remove(); }

bool TRunFolder::Create(const QString& shared, const QString& filesFolder)
{
    Remove();
    const Descriptor sharedLock(
        ::open(QFile::encodeName(shared).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sharedLock.valid()) return false;
    // A file system that cannot lock the folder (some network ones) has no
    // sweep: no run there can tell an ended run from one making its folder.
    if (::flock(sharedLock.get(), LOCK_EX) == 0) removeEndedRuns(shared);

    QByteArray name = QFile::encodeName(shared + u'/' + RunFolderPrefix) + "XXXXXX";
    if (!::mkdtemp(name.data())) return false;  // mode 0700
    const QString path = QFile::decodeName(name);
    // Not inherited by the programs that the run starts, which would hold
    // the lock after the run has ended.
    Descriptor lock(::open(lockFileOf(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const QString files = path + u'/' + filesFolder;
    if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::mkdir(QFile::encodeName(files).constData(), 0700) != 0) {
        QDir(path).removeRecursively();
        return false;
    }
    m_path = path;
    m_filesPath = files;
    m_lock = lock.release();
    return true;
}

void TRunFolder::Remove()
{
    if (m_path.isEmpty()) return;
    const bool emptied = ::rmdir(QFile::encodeName(m_filesPath).constData()) == 0 || errno == ENOENT;
    if (emptied) {
        ::unlink(lockFileOf(m_path).constData());
        ::rmdir(QFile::encodeName(m_path).constData());
    }
    ::close(m_lock);
    m_lock = -1;
    m_path.clear();
    m_filesPath.clear();
}

QString UserTempFolder()
{
    // Qt makes the runtime folder when it is missing and insists on the
    // user's ownership and mode 0700; it answers empty when it cannot.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isRealFolder(QFile::encodeName(runtime))) return runtime;
    return cacheTempFolder();
}

}  // namespace platform
