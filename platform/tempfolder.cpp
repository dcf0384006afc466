#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>

namespace platform {

namespace {

bool isRealFolder(const QByteArray& path)
{
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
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

QString UserTempFolder()
{
    // Qt makes the runtime folder when it is missing and insists on the
    // user's ownership and mode 0700; it answers empty when it cannot.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isRealFolder(QFile::encodeName(runtime))) return runtime;
    return cacheTempFolder();
}

}  // namespace platform
