#pragma once

// Another user of the machine, for tests of what a second user who shares
// a folder with the student can do to the student's files, and a place that
// every user can write into, as such a shared folder.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace testing_support {

// A user and group that no account of the machine has. Each step runs in a
// child process under those ids, and the test waits for it to end; only
// root can act as another user.
class OtherUser {
public:
    static bool Available();
    OtherUser();

    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }
    // Runs the action as the other user; whether it returned true.
    bool Do(const std::function<bool()>& action) const;
    // Steps that the other user takes.
    bool MakeFolder(const QString& path, mode_t mode = 0777) const;
    bool MakeLink(const QString& target, const QString& path) const;
    bool Rename(const QString& from, const QString& to) const;
    bool WriteFile(const QString& path, const QByteArray& bytes) const;
    // Moves `folder` aside to `aside` and makes a folder of its own in its
    // place, in which `linkInside` (a relative path, its folders made on the
    // way) is a link to `target`: a path that led into the moved folder now
    // leads through the link.
    bool SwapFolder(const QString& folder, const QString& aside, const QString& linkInside,
                    const QString& target) const;

private:
    uid_t m_uid;
    gid_t m_gid;
};

// Runs an action once, at the first entry that the removal of an ended
// run's folder or of a run's files removes, for the life of the guard.
class AtFirstRemoval {
public:
    explicit AtFirstRemoval(std::function<void()> action);
    ~AtFirstRemoval();
    AtFirstRemoval(const AtFirstRemoval&) = delete;
    AtFirstRemoval& operator=(const AtFirstRemoval&) = delete;
    bool Happened() const { return m_happened; }

private:
    std::function<void()> m_previous;
    bool m_happened = false;
};

// A new folder in the machine's shared temporary folder (the one that holds
// the test program's own) that every user can write into: mode 0777, without
// the sticky bit, as a cache folder set up in a shared place would be. It is
// removed with all it holds (links removed, never followed) at the end.
class SharedPlace {
public:
    SharedPlace();
    ~SharedPlace();
    SharedPlace(const SharedPlace&) = delete;
    SharedPlace& operator=(const SharedPlace&) = delete;
    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + u'/' + name; }

private:
    QString m_path;
};

// Whether a path is a real folder (not a link) of this process's user that
// neither its group nor others can write.
bool IsPrivateFolder(const QString& path);

// Every entry below a folder, by its path relative to the folder: a file's
// bytes, a link's target after "link to ", a folder's mode and owner after
// "folder ". Equal for two looks when nothing below it was added, removed or
// changed; links are not followed.
QMap<QString, QByteArray> TreeOf(const QString& folder);

}  // namespace testing_support
