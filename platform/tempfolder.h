#pragma once

#include "descriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// A folder that the run holds open and works in through its descriptor:
// whatever the run makes, looks at or removes inside it is named relative to
// that descriptor, never by a path from the top, so that another user who
// renames an entry on the way to it, or puts a link in its place, cannot lead
// the run into another folder. Only a private folder is held: a real folder
// (not a link) of the user's own that no one else can write (no write
// permission for its group or for others).
class TPrivateFolder {
public:
    TPrivateFolder() = default;
    TPrivateFolder(TPrivateFolder&& other) noexcept = default;
    TPrivateFolder& operator=(TPrivateFolder&& other) noexcept;
    ~TPrivateFolder();  // as Close

    // The folder at a path, when it is a private folder.
    static TPrivateFolder At(const QString& path);
    // The user's own temporary folder, never the shared /tmp: the runtime
    // folder (XDG_RUNTIME_DIR) when it is a private folder; else "tmp" in the
    // user's cache folder (~/.cache), as Within gives it.
    static TPrivateFolder UserTemp();
    // The folder `name` inside this one, made with mode 0700 when there is no
    // entry of that name. When the entry is no private folder (a link, a
    // file, a folder of another user or one that others can write), it is
    // left alone and a new folder "name-XXXXXX" is made beside it for this
    // run only, which is removed again when it is closed, if it is empty then;
    // so is every folder that Within gives inside such a folder.
    TPrivateFolder Within(const QString& name) const;

    // Whether a folder is held. A folder that could not be had still has
    // the path that was asked for (empty when there was none to ask for).
    bool IsOpen() const { return m_fd.valid(); }
    int Fd() const { return m_fd.get(); }
    QString Path() const { return m_path; }
    // Lets the folder go; one that is this run's only is removed when empty.
    void Close();

private:
    static TPrivateFolder within(int parent, const QString& parentPath, const QString& name, bool insideRunsOnly);
    bool runsOnly() const { return m_runsOnlyParent.valid(); }
    void makeRunsOnly(int parent, const QByteArray& name);

    Descriptor m_fd{-1};
    QString m_path;
    // Of a folder that is this run's only: the folder that holds it, and its name there.
    Descriptor m_runsOnlyParent{-1};
    QByteArray m_runsOnlyName;
};

// A folder of this run's own inside a folder that every run of the program
// shares, so that runs at the same time never touch each other's files:
// "run-XXXXXX", made with mode 0700, holds the lock file "lock", which the
// run keeps locked (flock) for its whole life, and a subfolder for the run's
// files, which so never meet the lock file's name. A run that ends without
// removing its folder (killed) leaves the lock free, and a later run removes
// the folder with all it holds. The folders are made, and ended runs looked
// for, while the shared folder itself is locked, so that no run takes a
// folder that another is still making for one of an ended run. Every folder
// is held open and everything is made and removed through the descriptors:
// a removal never follows a link, never leaves the folder that it began in,
// and does not enter another file system mounted inside.
class TRunFolder {
public:
    TRunFolder() = default;
    ~TRunFolder();  // as Remove
    TRunFolder(const TRunFolder&) = delete;
    TRunFolder& operator=(const TRunFolder&) = delete;

    // Removes the folders of ended runs, those of the user's own, from
    // `shared`, then makes this run's folder in it with the subfolder
    // `filesFolder`; false, with nothing made, when that cannot be done.
    bool Create(const TPrivateFolder& shared, const QString& filesFolder);
    // The run folder, and the subfolder for the run's files; empty unless made.
    QString Path() const { return m_path; }
    QString FilesPath() const { return m_filesPath; }
    // The same two folders, held open; -1 unless made.
    int Folder() const { return m_folder.get(); }
    int FilesFolder() const { return m_files.get(); }
    // Makes the subfolder for the run's files the current directory.
    bool EnterFilesFolder() const;
    // Removes the files of these names from the subfolder for the run's
    // files, each by its name inside it; a name with a folder in it names
    // none, and a file that is not there is passed over.
    void RemoveFiles(const QStringList& names) const;
    // Removes the subfolder when it is empty, then the lock file and the run
    // folder, and releases the lock. A subfolder that still holds files keeps
    // the run folder in place, for a later run to remove.
    void Remove();

private:
    QString m_path;
    QString m_filesPath;
    QByteArray m_name;       // of the run folder in the shared folder
    QByteArray m_filesName;  // of the subfolder in the run folder
    Descriptor m_shared{-1};
    Descriptor m_folder{-1};
    Descriptor m_files{-1};
    Descriptor m_lock{-1};
};

// For tests of removals that race with another user: runs before each entry
// that the removal of an ended run's folder, or RemoveFiles, removes. Gives
// back the hook that it replaces.
std::function<void()> SetRemovalHook(std::function<void()> hook);

}  // namespace platform
