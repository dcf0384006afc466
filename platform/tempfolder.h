#pragma once

#include <QString>

namespace platform {

// The user's own temporary folder: private to the user (the runtime folder,
// QStandardPaths::RuntimeLocation, mode 0700), never the shared /tmp. When
// no runtime folder can be had, a folder "tmp" under the user's cache folder
// (~/.cache), made with mode 0700. Empty when neither can be had.
QString UserTempFolder();

// Creates one folder level with mode 0700 when no entry of that name exists;
// true when a real folder (not a link) is there afterwards.
bool EnsurePrivateFolder(const QString& path);

// A folder of this run's own inside a folder that every run of the program
// shares, so that runs at the same time never touch each other's files:
// "run-XXXXXX", made with mode 0700, holds the lock file "lock", which the
// run keeps locked (flock) for its whole life, and a subfolder for the run's
// files, which so never meet the lock file's name. A run that ends without
// removing its folder (killed) leaves the lock free, and a later run removes
// the folder with all it holds. The folders are made, and ended runs looked
// for, while the shared folder itself is locked, so that no run takes a
// folder that another is still making for one of an ended run.
class TRunFolder {
public:
    TRunFolder() = default;
    ~TRunFolder();  // as Remove
    TRunFolder(const TRunFolder&) = delete;
    TRunFolder& operator=(const TRunFolder&) = delete;

    // Removes the folders of ended runs from `shared`, then makes this run's
    // folder in it with the subfolder `filesFolder`; false, with nothing
    // made, when that cannot be done.
    bool Create(const QString& shared, const QString& filesFolder);
    // The run folder, and the subfolder for the run's files; empty unless made.
    QString Path() const { return m_path; }
    QString FilesPath() const { return m_filesPath; }
    // Removes the subfolder when it is empty, then the lock file and the run
    // folder, and releases the lock. A subfolder that still holds files keeps
    // the run folder in place, for a later run to remove.
    void Remove();

private:
    QString m_path;
    QString m_filesPath;
    int m_lock = -1;
};

}  // namespace platform
