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

// Unpacks every file of a ZIP archive flat into one folder.
class TUnZip {
public:
    QString ArchiveFile;   // the archive to look at and to extract
    QString ExtractDir;    // the folder that receives the files
    // Raised for each file written, with its full name (ExtractDir + "/" + name)
    // and whether its check value matched; in archive order.
    std::function<void(const QString& fileName, bool crcPass)> OnEnd;

    TArcType ArcType() const;  // atZip only for a plain ZIP archive

    // Every file of the archive, flat (stored folders dropped), existing files
    // replaced. Folder entries, links, and members whose name leaves nothing
    // after the folders are dropped (or is "." or "..") are not written. Each
    // file goes to a fresh temporary file in ExtractDir that is then renamed
    // over the target, so a link at the target is replaced, never followed.
    // Nothing is written when ExtractDir is a link or no folder. A member that
    // cannot be read is skipped; one whose check value does not match is
    // written and reported with crcPass false.
    void Extract();
};

}  // namespace platform
