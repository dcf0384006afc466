#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

namespace platform {

// Files that a lab names are addressed as ".\" + value against the lab
// folder, the current directory. Lab packages are authored on Windows, so "\"
// separates folders and, when no entry has the exact name, each component is
// matched without regard to case (the unique match wins; an exact match
// always wins).
//
// Nothing of a lab lives outside its folder: an absolute name ("\x", "/x",
// "\\server\share"), a drive name ("C:\x", "c:x"), a ".." component and a link
// whose target lies outside the folder address no file, whatever exists there.

// What a name from a lab file addresses.
enum class LabFileStatus {
    Inside,   // an entry inside the folder (or the folder itself, for an empty name)
    Missing,  // no entry of that name inside the folder
    Refused,  // a name that would leave the folder
};

struct LabFileName {
    LabFileStatus status = LabFileStatus::Missing;
    QString path;           // the entry to open; empty unless Inside
    bool isFile = false;    // Inside, and a file (not a folder, a device or a pipe)
    bool isFolder = false;  // Inside, and a folder
};

// The entries of a lab folder, listed once on the first need, so that a page
// built from many files lists the folder once however many names it looks up.
class LabFolder {
public:
    // The folder as given ("." for the current directory); paths found start with it.
    explicit LabFolder(QString path = QStringLiteral("."));

    // The entry that a name from a lab file addresses.
    LabFileName Find(const QString& value) const;

    // Names of the folder's entries (files and folders of every attribute)
    // that match a wildcard mask without regard to case, in name order; "*"
    // stands for any run of characters, also none, and "?" for one.
    QStringList Matching(const QString& mask) const;

    // What an entry that Matching gave is.
    LabFileName Listed(const QString& name) const;

private:
    struct Listing;
    struct Candidate;
    const Listing& listing() const;
    const QString& root() const;
    // The entry of the folder that a component stands for, by its listing.
    std::optional<Candidate> listedEntry(const QString& component) const;
    // The entry of a folder on the way that a component stands for.
    std::optional<Candidate> entryOf(const QString& folder, const QString& component, bool atTop) const;
    LabFileName classify(const Candidate& candidate) const;
    // Whether an entry inside the folder is a link whose target lies outside
    // it (a link whose target does not exist counts as outside).
    bool leadsOutside(const QFileInfo& entry) const;

    QString m_path;
    mutable QString m_root;  // canonical path of the folder, computed on first need
    mutable std::shared_ptr<const Listing> m_listing;
};

// The path to open for a value from a lab file: the entry inside the lab
// folder that the rule finds; else a path that opens nothing: the literal
// name for a missing entry, a path under no folder at all for a refused name.
QString LabFilePath(const QString& value);

// The name of a lab file as the messages show it: ".\" followed by the value.
QString LabFileDisplayName(const QString& value);

// No bound on the size of a file that OpenRegularFile opens.
constexpr qint64 AnyFileSize = std::numeric_limits<qint64>::max();

// Opens a file for reading when it is a regular file of at most maxSize
// bytes; anything else (a folder, a FIFO, a device, a socket, a bigger file)
// cannot be opened. The opening never waits (a FIFO without a writer would
// hold it for good), and the kind and size are those of the opened file
// itself, so the entry cannot be swapped between the look and the reading.
// None when the file cannot be opened; error then tells why: the errno of
// the failed open (ENOENT, ENOTDIR, EACCES...), EISDIR for a folder, ENODEV
// for a FIFO, a device or another entry that is no regular file, EFBIG for a
// file above maxSize.
std::unique_ptr<QFile> OpenRegularFile(const QString& path, qint64 maxSize = AnyFileSize, int* error = nullptr);

// The same opening as a descriptor of the system's own (read only, closed on
// exec), for readers that work on descriptors; -1 with errno telling why.
int OpenRegularDescriptor(const QString& path, qint64 maxSize = AnyFileSize);

// The same look-up of a name that the user gives (the command line), in a
// given folder: "\" separates folders and letter case may differ, but ".."
// and links are the user's own to use. Empty when nothing matches.
QString ResolveInFolder(const QString& folder, const QString& relativePath);

}  // namespace platform
