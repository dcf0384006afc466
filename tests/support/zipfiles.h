#pragma once

// Real ZIP archives written with libzip, for the tests of unpacking and of
// start-up from a package.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <zip.h>

namespace testing_support {

// One member of an archive that a test writes.
struct ZipMember {
    // CP437 stores the name bytes as given, without the UTF-8 flag, as DOS
    // tools do; ZIP_FL_ENC_UTF_8 sets the flag.
    ZipMember(QByteArray name, QByteArray data, zip_flags_t nameEncoding = ZIP_FL_ENC_CP437)
        : name(std::move(name)), data(std::move(data)), nameEncoding(nameEncoding)
    {
    }
    ZipMember& asSymlink()
    {
        unixMode = 0120777;
        return *this;
    }
    ZipMember& uncompressed()
    {
        stored = true;
        return *this;
    }

    QByteArray name;  // stored bytes of the name
    QByteArray data;
    zip_flags_t nameEncoding;
    std::optional<zip_uint32_t> unixMode;  // file type and permissions made on Unix
    bool stored = false;
};

void WriteZip(const QString& path, const QList<ZipMember>& members);

// Archives put together from records, for layouts that libzip never
// writes, such as many directory entries that share one member's data.

// A member's two records as libzip writes them: its local header with the
// data after it, and its central-directory entry.
struct MemberRecords {
    QByteArray local;
    QByteArray central;
};
MemberRecords RecordsOf(const ZipMember& member);

// An entry of a central directory: a member's central-directory entry from
// RecordsOf, under another name if given, naming the local record at
// `offset`, and with another size of its data if given.
struct DirectoryEntry {
    QByteArray central;
    quint64 offset = 0;
    QByteArray name;                       // empty: as in `central`
    std::optional<quint32> compressedSize;
};

// Writes `records` (local records, and whatever else lies among them), then
// a central directory of the entries and its end record.
void WriteZipOfRecords(const QString& path, const QByteArray& records, const QList<DirectoryEntry>& entries);

// The members with data descriptors after their data, as tools that write
// archives in one pass lay them out: the local header gives no check value
// and no compressed size, and the uncompressed size only if asked to (as
// libarchive does).
void WriteZipWithDataDescriptors(const QString& path, const QList<ZipMember>& members,
                                 bool uncompressedSizeInLocalHeader);

// Where the two directories of WriteZipOfTwoDirectories lie.
enum class TwoDirectories {
    HonestLast,      // the sharing directory and its end record, then the honest one
    SharingLast,     // the other way round
    BothEndTheFile,  // as HonestLast, the first end record's comment reaching to the end of the file
};

// An archive of two members, "outer.bin" (stored) and "later.htm", with two
// central directories of the same counts and sizes, each followed by its
// end record: an honest one, and one whose second entry, "inner.htm", names
// a local record that lies inside the data of "outer.bin".
void WriteZipOfTwoDirectories(const QString& path, TwoDirectories layout);

// Only end records, after a local header's signature (so that the file
// starts as a plain ZIP archive does): the end record claims `entries`
// members, or, with `zip64`, the Zip64 end record does.
void WriteEndRecordsClaiming(const QString& path, quint64 entries, bool zip64);

// Makes the member of that stored name declare `size` uncompressed bytes, in
// its local header and in the central directory alike, whatever its data
// holds. A size of 4 GiB or more is declared through Zip64 extra fields.
void DeclareUncompressedSize(const QString& path, const QByteArray& name, quint64 size);

}  // namespace testing_support
