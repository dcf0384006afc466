#pragma once

// Where the records of a ZIP archive lie, read from the archive's own bytes
// rather than through libzip, so that what an archive claims can be checked
// before anything of it is unpacked: how many members its central directory
// holds, and whether the members' records share bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The central directory as the end records describe it (the Zip64 end
// record when the archive has one).
struct ZipDirectory {
    std::uint64_t entries = 0;    // members that it lists
    std::uint64_t offset = 0;     // where it begins in the file
    std::uint64_t size = 0;       // its length in bytes
    std::uint64_t endOffset = 0;  // where the end records begin
    std::uint64_t endSize = 0;    // their length, the archive comment included
    // An earlier end record names another central directory, one that lists
    // members and that a reader could take, or one through a Zip64 end record
    // that cannot be read: readers that pick end records by other rules (as
    // libzip does) would unpack other members from the archive.
    bool otherDirectoryNamed = false;
};

// The central directory of the archive open as `fd`, from its last end
// record whose comment fits in the file; none when no end record can be
// found or read. A reader that is to read the same directory reads the
// file only up to the end of these end records.
std::optional<ZipDirectory> ReadZipDirectory(int fd);

// The bytes that one member occupies: its local header and its compressed
// data (a data descriptor after them is not counted).
struct ZipMemberSpan {
    std::uint64_t begin = 0;  // the local header's offset
    std::uint64_t end = 0;    // one past the last byte of the compressed data
    std::uint64_t compressedSize = 0;
    std::uint64_t entryOffset = 0;  // where its central-directory entry begins
};

// The span of every member, in central-directory order; none when an entry
// of the directory or a local header that it names cannot be read.
std::optional<std::vector<ZipMemberSpan>> ReadZipMemberSpans(int fd, const ZipDirectory& directory);

// A member's name as its central-directory entry stores it, and whether
// the entry flags it as UTF-8 (else it is in the code page of the system
// that made the archive).
struct ZipStoredName {
    std::string bytes;
    bool utf8 = false;
};

// The stored name of the member whose span this is; none when its entry
// cannot be read.
std::optional<ZipStoredName> ReadZipStoredName(int fd, const ZipMemberSpan& span);

// A member whose span shares bytes with another member's span or with the
// central directory or the end records: its index in the directory. None when
// every byte of the archive belongs to one record at most.
std::optional<std::size_t> FindSharedBytes(const std::vector<ZipMemberSpan>& spans, const ZipDirectory& directory);

}  // namespace platform
