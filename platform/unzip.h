#pragma once

#include <QString>
#include <functional>

namespace platform {

// What an archive file is, as far as the unpacker can tell:
// atZip     a plain ZIP archive: it starts with a local header ("PK\3\4") or
//           is an empty archive ("PK\5\6"), and libzip opens it;
// atZipExe  a ZIP archive behind a stub (a self-extracting program);
// atZipMV   one part of a spanned or multi-volume ZIP archive;
// atOther   a readable file that is no ZIP archive of these kinds (an empty
//           file included);
// atNone    no file that can be read (missing, unreadable, a folder).
enum class TArcType { atNone, atZip, atZipExe, atZipMV, atOther };

// Why an extraction stopped without writing anything:
// FolderUnusable     the extract folder is no real folder (a link, a file,
//                    missing) or cannot be opened;
// ArchiveUnreadable  the archive cannot be opened;
// NoSpace            the files do not fit in the free space (or the free
//                    inodes) of the folder's file system, checked before
//                    writing, or the file system ran full while writing;
// WriteFailed        a file could not be created, written, closed or put in
//                    place under its name (a file-size limit, an I/O error,
//                    a folder of that name, a name too long for the system);
// MemberDamaged      a member cannot be read whole, does not yield exactly
//                    the number of bytes that it declares, or yields bytes
//                    whose check value (CRC-32) is not the one it declares;
// MembersOverlap     the records of two members share bytes (one block of
//                    data would be unpacked more than once), or a member's
//                    record reaches into the central directory;
// TooManyMembers     the central directory lists more than MaxMembers members;
// DirectoriesDisagree the archive's end records name different central
//                    directories, so that readers may unpack different
//                    members from it.
enum class TUnZipError {
    None,
    FolderUnusable,
    ArchiveUnreadable,
    NoSpace,
    WriteFailed,
    MemberDamaged,
    MembersOverlap,
    TooManyMembers,
    DirectoriesDisagree
};

struct TUnZipResult {
    TUnZipError Error = TUnZipError::None;
    QString Name;         // the member (its stored name), folder or archive concerned
    int SystemError = 0;  // the errno of a failed system call, else 0
    bool Ok() const { return Error == TUnZipError::None; }
};

// Unpacks every file of a ZIP archive flat into one folder.
class TUnZip {
public:
    QString ArchiveFile;   // the archive to look at and to extract
    QString ExtractDir;    // the folder that receives the files
    // The folder for the files while they are written, on the file system of
    // ExtractDir; empty: ExtractDir itself. A folder of the caller's own keeps
    // the unpacker's temporary names apart from the members' names, and it is
    // where a run that is killed leaves its partial files: the unpacker never
    // removes a file that it did not write in the same run.
    QString WorkDir;
    // The two folders already held open by the caller (descriptors), or -1:
    // when given, the files are written through them, and ExtractDir and
    // WorkDir only name the folders in the reports.
    int ExtractDirFd = -1;
    int WorkDirFd = -1;
    // Worker threads; 0: one per core, at most MaxThreads, and fewer for an
    // archive too small to be worth them.
    int Threads = 0;
    // Raised for each file written, with its full name (ExtractDir + "/" + name);
    // in archive order, on the calling thread, after every file is in place.
    std::function<void(const QString& fileName)> OnEnd;

    static constexpr int MaxThreads = 8;
    // The most members that an archive may list: what a ZIP archive holds
    // without the Zip64 extension, and far beyond any lab package.
    static constexpr quint64 MaxMembers = 65535;

    TArcType ArcType() const;  // atZip only for a plain ZIP archive

    // Every file of the archive, flat (stored folders dropped), existing files
    // replaced; all or nothing. Folder entries, links, and members whose name
    // leaves nothing after the folders are dropped (or is "." or "..") are not
    // written. Names compare without regard to letter case, as on the
    // Windows systems where packages are made: of members whose names differ
    // in case only, each is written under the name of the last of them, which
    // so replaces the earlier ones. First, before anything else, an archive
    // whose end records name different directories is refused, then one of
    // more than MaxMembers members; then one whose members' records share
    // bytes; then the declared sizes are checked against the free space,
    // less a reserve kept for other programs. The archive file is opened
    // once, and libzip reads that same file, only up to the end records that
    // these checks read, and must find the members that they found.
    // Then the members are written in parallel, each to a fresh temporary
    // file in WorkDir, and only when all of them are complete and their check
    // values match renamed over their targets in archive order, so a link at
    // a target is replaced, never followed, and a later member of one name
    // replaces an earlier one. On any failure nothing of this run stays in
    // ExtractDir or WorkDir, OnEnd is not raised, and the result says what
    // failed. Nothing is written when ExtractDir or WorkDir is a link or no
    // folder.
    TUnZipResult Extract();
};

}  // namespace platform
