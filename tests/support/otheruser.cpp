/*
 * Acts on the file system as a second user by forking a child that drops its groups and takes an
 * unused user and group id before running one step; the step's success comes back as the child's
 * exit status. AtFirstRemoval puts a one-shot action into the platform removal hook and restores
 * the earlier hook when it ends. SharedPlace makes a folder that any user can write, beside the
 * temporary folder. IsPrivateFolder and TreeOf look at folders without following links, so a test
 * can compare a tree before and after the other user acts.
 */
#include "otheruser.h"

#include "tempfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

}  // namespace

// Changing to other ids needs root; without it the set-id calls in Do fail.
bool OtherUser::Available() { return ::geteuid() == 0; }

OtherUser::OtherUser() : m_uid(61000), m_gid(61000)
{
    // Starts at 61000 and moves both ids together until neither names an existing user or group;
    // if 61000 is taken as a group but not as a user, both become 61001.
    while (::getpwuid(m_uid) || ::getgrgid(m_gid)) {
        ++m_uid;
        ++m_gid;
    }
}

bool OtherUser::Do(const std::function<bool()>& action) const
{
    const pid_t child = ::fork();
    // A fork that fails counts as a failed step.
    if (child < 0) return false;
    // In the child, _exit skips atexit handlers, unlike exit, so the child never removes the run
    // folder that UseOwnTempFolder registered.
    if (child == 0) {
        // Groups go first and the user id last, because once the user id is no longer root the
        // child cannot change its groups or group id.
        const bool become = ::setgroups(0, nullptr) == 0 && ::setresgid(m_gid, m_gid, m_gid) == 0 &&
                            ::setresuid(m_uid, m_uid, m_uid) == 0;
        ::_exit(become && action() ? 0 : 1);
    }
    int status = 0;
    // True only if the child ended normally with status 0, which happens only when the ids changed
    // and the action returned true; a child killed by a signal counts as failure.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OtherUser::MakeFolder(const QString& path, mode_t mode) const
{
    const QByteArray name = native(path);
    // The umask cuts down mkdir's mode, so chmod then sets the exact mode that was asked for.
    return Do([&] { return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0; });
}

bool OtherUser::MakeLink(const QString& target, const QString& path) const
{
    const QByteArray to = native(target), name = native(path);
    return Do([&] { return ::symlink(to.constData(), name.constData()) == 0; });
}

bool OtherUser::Rename(const QString& from, const QString& to) const
{
    const QByteArray a = native(from), b = native(to);
    return Do([&] { return ::rename(a.constData(), b.constData()) == 0; });
}

bool OtherUser::WriteFile(const QString& path, const QByteArray& bytes) const
{
    const QByteArray name = native(path);
    return Do([&] {
        QFile file(QFile::decodeName(name));
        // A short write counts as failure.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
}

bool OtherUser::SwapFolder(const QString& folder, const QString& aside, const QString& linkInside,
                           const QString& target) const
{
    const QByteArray from = native(folder), to = native(aside), link = native(target);
    QList<QByteArray> steps;  // the folders on the way to the link, then the link
    QString path = folder;
    // Appending to path each time builds the steps cumulatively; folder "/s/c" with linkInside
    // "a/b/l" gives "/s/c/a", "/s/c/a/b" and "/s/c/a/b/l".
    for (const QString& component : linkInside.split(u'/')) steps.append(native(path += u'/' + component));
    return Do([&] {
        // Stops at once if the folder cannot be moved aside or its replacement cannot be made.
        if (::rename(from.constData(), to.constData()) != 0 || ::mkdir(from.constData(), 0777) != 0) return false;
        // Every step except the last is made as a folder, in order, so each parent exists before
        // its child.
        for (qsizetype i = 0; i + 1 < steps.size(); ++i)
            if (::mkdir(steps[i].constData(), 0777) != 0) return false;
        // The last step becomes the link to the target.
        return ::symlink(link.constData(), steps.last().constData()) == 0;
    });
}

AtFirstRemoval::AtFirstRemoval(std::function<void()> action)
    : m_previous(platform::SetRemovalHook([this, action = std::move(action)] {
          if (m_happened) return;
          // Set before the action runs, so a removal that the action itself causes does not run it
          // again.
          m_happened = true;
          action();
      }))
{
}

// Restores whichever hook was there before rather than an empty one, so guards can nest.
AtFirstRemoval::~AtFirstRemoval() { platform::SetRemovalHook(m_previous); }

SharedPlace::SharedPlace()
{
    // The folder that holds the program's own temporary folder.
    QByteArray name = native(QFileInfo(QDir::tempPath()).absolutePath() + QStringLiteral("/shared-XXXXXX"));
    // mkdtemp fills in the XXXXXX inside the buffer and makes the folder with mode 0700, so chmod
    // opens it to 0777; with the temp path at /tmp/prog-run-42, the result looks like
    // /tmp/shared-k3Zq9a.
    if (!::mkdtemp(name.data()) || ::chmod(name.constData(), 0777) != 0)
        throw std::runtime_error("cannot make a shared folder");
    m_path = QFile::decodeName(name);
}

SharedPlace::~SharedPlace()
{
    std::error_code ignored;
    // Errors are ignored, so a failed removal never throws from the destructor.
    std::filesystem::remove_all(native(m_path).toStdString(), ignored);
}

bool IsPrivateFolder(const QString& path)
{
    struct stat info {};
    // lstat is used so a link to a private folder does not pass; the owner must be the effective
    // user and the group and other write bits must both be clear.
    return ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QMap<QString, QByteArray> TreeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString name = QDir(folder).relativeFilePath(path);
        const QFileInfo info(path);
        struct stat status {};
        ::lstat(native(path).constData(), &status);
        // Links are checked first because QFileInfo::isDir follows a link to a folder; the
        // iterator is not told to follow links, so it does not walk into them.
        if (info.isSymLink()) {
            tree.insert(name, "link to " + native(info.symLinkTarget()));
        } else if (info.isDir()) {
            // The mode is written in octal, including the setuid, setgid and sticky bits, followed
            // by the owner's uid, for example "folder 777 61000".
            tree.insert(name, "folder " + QByteArray::number(status.st_mode & 07777, 8) + ' ' +
                                  QByteArray::number(status.st_uid));
        } else {
            QFile file(path);
            // A file that cannot be opened is stored as "unreadable" and the walk goes on.
            tree.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return tree;
}

}  // namespace testing_support
