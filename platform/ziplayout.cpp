#include "ziplayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t EndRecordLength = 22;
constexpr std::size_t LongestComment = 0xFFFF;
constexpr std::size_t Zip64LocatorLength = 20;
constexpr std::size_t Zip64EndRecordLength = 56;
constexpr std::size_t CentralEntryLength = 46;
constexpr std::size_t LocalHeaderLength = 30;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::uint32_t Saturated32 = 0xFFFFFFFF;

const unsigned char EndSignature[] = {'P', 'K', 5, 6};
const unsigned char Zip64LocatorSignature[] = {'P', 'K', 6, 7};
const unsigned char Zip64EndSignature[] = {'P', 'K', 6, 6};
const unsigned char CentralSignature[] = {'P', 'K', 1, 2};
const unsigned char LocalSignature[] = {'P', 'K', 3, 4};

std::uint64_t little(const unsigned char* bytes, int length)
{
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}
std::uint16_t u16(const unsigned char* bytes) { return std::uint16_t(little(bytes, 2)); }
std::uint32_t u32(const unsigned char* bytes) { return std::uint32_t(little(bytes, 4)); }
std::uint64_t u64(const unsigned char* bytes) { return little(bytes, 8); }

bool startsWith(const unsigned char* bytes, const unsigned char (&signature)[4])
{
    return std::memcmp(bytes, signature, 4) == 0;
}

// a + b, or nothing when the sum does not fit in 64 bits.
std::optional<std::uint64_t> sum(std::uint64_t a, std::uint64_t b)
{
    if (a > UINT64_MAX - b) return std::nullopt;
    return a + b;
}

// Exactly `length` bytes at `offset`, or nothing.
bool readAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t length)
{
    if (offset > std::uint64_t(INT64_MAX) - length) return false;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t count = ::pread(fd, out + done, length - done, off_t(offset + done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += std::size_t(count);
    }
    return true;
}

// Reads a region front to back in large pieces, for the central directory.
class SequentialReader {
public:
    SequentialReader(int fd, std::uint64_t offset, std::uint64_t length) : m_fd(fd), m_next(offset), m_left(length) {}

    // Where in the file the next byte to take lies.
    std::uint64_t position() const { return m_next - (m_buffer.size() - m_used); }

    // Takes the next `length` bytes of the region; false when the region or
    // the file ends first. `bytes` points at them until the next call.
    bool take(std::size_t length, const unsigned char** bytes = nullptr)
    {
        if (length > m_left) return false;
        if (m_buffer.size() - m_used < length) {
            std::vector<unsigned char> rest(m_buffer.begin() + std::ptrdiff_t(m_used), m_buffer.end());
            const std::size_t wanted = std::max(length, std::size_t(std::min<std::uint64_t>(m_left, Piece)));
            const std::size_t fresh = wanted - rest.size();
            rest.resize(wanted);
            if (!readAt(m_fd, m_next, rest.data() + (wanted - fresh), fresh)) return false;
            m_next += fresh;
            m_buffer = std::move(rest);
            m_used = 0;
        }
        if (bytes) *bytes = m_buffer.data() + m_used;
        m_used += length;
        m_left -= length;
        return true;
    }

private:
    static constexpr std::size_t Piece = 64 * 1024;
    int m_fd;
    std::uint64_t m_next;  // the first byte of the file not yet in the buffer
    std::uint64_t m_left;  // bytes of the region not yet taken
    std::vector<unsigned char> m_buffer;
    std::size_t m_used = 0;
};

// The end record's values replaced by those of the Zip64 end record that
// the locator before it names; the end records then begin with that record.
bool readZip64End(int fd, const unsigned char* locator, std::uint64_t locatorOffset, ZipDirectory& directory)
{
    const std::uint64_t offset = u64(locator + 8);
    unsigned char record[Zip64EndRecordLength];
    if (offset > locatorOffset || locatorOffset - offset < sizeof record || !readAt(fd, offset, record, sizeof record) ||
        !startsWith(record, Zip64EndSignature))
        return false;
    directory.entries = u64(record + 32);
    directory.size = u64(record + 40);
    directory.offset = u64(record + 48);
    directory.endSize += directory.endOffset - offset;
    directory.endOffset = offset;
    return true;
}

// The 64-bit sizes and offset of a central-directory entry whose 32-bit
// fields are saturated, from its Zip64 extra field (which holds them in this
// order, each only when its field is saturated).
bool applyZip64Extra(const unsigned char* extra, std::size_t length, std::uint64_t& uncompressed,
                     std::uint64_t& compressed, std::uint64_t& localOffset)
{
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = u16(extra + at);
        const std::size_t size = u16(extra + at + 2);
        if (at + 4 + size > length) return false;
        if (id == Zip64ExtraId) {
            std::size_t field = at + 4;
            for (std::uint64_t* value : {&uncompressed, &compressed, &localOffset}) {
                if (*value != Saturated32) continue;
                if (field + 8 > at + 4 + size) return false;
                *value = u64(extra + field);
                field += 8;
            }
            return true;
        }
        at += 4 + size;
    }
    return uncompressed != Saturated32 && compressed != Saturated32 && localOffset != Saturated32;
}

// The directory that the end record at `endOffset` (its bytes at `end`)
// describes, through the Zip64 end record when a locator stands before it;
// none when that Zip64 end record cannot be read.
std::optional<ZipDirectory> endRecordAt(int fd, const unsigned char* end, std::uint64_t endOffset)
{
    ZipDirectory directory;
    directory.entries = u16(end + 10);
    directory.size = u32(end + 12);
    directory.offset = u32(end + 16);
    directory.endOffset = endOffset;
    directory.endSize = EndRecordLength + u16(end + 20);
    if (endOffset >= Zip64LocatorLength) {
        unsigned char locator[Zip64LocatorLength];
        if (!readAt(fd, endOffset - Zip64LocatorLength, locator, sizeof locator)) return std::nullopt;
        if (startsWith(locator, Zip64LocatorSignature) &&
            !readZip64End(fd, locator, endOffset - Zip64LocatorLength, directory))
            return std::nullopt;
    }
    return directory;
}

bool sameDirectory(const ZipDirectory& a, const ZipDirectory& b)
{
    return a.entries == b.entries && a.offset == b.offset && a.size == b.size;
}

// Whether a reader could take members from the directory: it lists some,
// lies before its end records and begins with a central-directory entry.
bool listsMembers(int fd, const ZipDirectory& directory)
{
    const std::optional<std::uint64_t> end = sum(directory.offset, directory.size);
    unsigned char signature[4];
    return directory.entries > 0 && end && *end <= directory.endOffset &&
           readAt(fd, directory.offset, signature, sizeof signature) && startsWith(signature, CentralSignature);
}

}  // namespace

std::optional<ZipDirectory> ReadZipDirectory(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < off_t(EndRecordLength)) return std::nullopt;
    const std::uint64_t fileSize = std::uint64_t(info.st_size);
    const std::size_t tailLength = std::size_t(std::min<std::uint64_t>(fileSize, EndRecordLength + LongestComment));
    const std::uint64_t tailOffset = fileSize - tailLength;
    std::vector<unsigned char> tail(tailLength);
    if (!readAt(fd, tailOffset, tail.data(), tailLength)) return std::nullopt;

    // The last end record whose comment fits in the file; then the earlier
    // ones, which lenient readers may take in its place.
    std::optional<ZipDirectory> last;
    for (std::size_t at = tailLength - EndRecordLength + 1; at-- > 0;) {
        const unsigned char* end = tail.data() + at;
        if (!startsWith(end, EndSignature) || at + EndRecordLength + u16(end + 20) > tailLength) continue;
        const std::optional<ZipDirectory> found = endRecordAt(fd, end, tailOffset + at);
        if (!last) {
            if (!found) return std::nullopt;
            last = found;
        } else if (!found || (!sameDirectory(*found, *last) && listsMembers(fd, *found))) {
            // A Zip64 end record that cannot be read here may yet be read by others.
            last->otherDirectoryNamed = true;
            break;
        }
    }
    return last;
}

std::optional<std::vector<ZipMemberSpan>> ReadZipMemberSpans(int fd, const ZipDirectory& directory)
{
    // Every entry takes at least its fixed part: a count beyond that is a lie.
    if (directory.entries > directory.size / CentralEntryLength) return std::nullopt;
    std::vector<ZipMemberSpan> spans;
    spans.reserve(std::size_t(directory.entries));
    SequentialReader central(fd, directory.offset, directory.size);
    for (std::uint64_t i = 0; i < directory.entries; ++i) {
        const std::uint64_t entryOffset = central.position();
        const unsigned char* entry = nullptr;
        if (!central.take(CentralEntryLength, &entry) || !startsWith(entry, CentralSignature)) return std::nullopt;
        std::uint64_t compressed = u32(entry + 20), uncompressed = u32(entry + 24), localOffset = u32(entry + 42);
        const std::size_t nameLength = u16(entry + 28), extraLength = u16(entry + 30), commentLength = u16(entry + 32);
        if (!central.take(nameLength)) return std::nullopt;
        const unsigned char* extra = nullptr;
        if (!central.take(extraLength, &extra) || !applyZip64Extra(extra, extraLength, uncompressed, compressed, localOffset) ||
            !central.take(commentLength))
            return std::nullopt;

        unsigned char local[LocalHeaderLength];
        if (!readAt(fd, localOffset, local, sizeof local) || !startsWith(local, LocalSignature)) return std::nullopt;
        const std::optional<std::uint64_t> data = sum(localOffset, LocalHeaderLength + u16(local + 26) + u16(local + 28));
        const std::optional<std::uint64_t> end = data ? sum(*data, compressed) : std::nullopt;
        if (!end) return std::nullopt;
        spans.push_back({localOffset, *end, compressed, entryOffset});
    }
    return spans;
}

std::optional<ZipStoredName> ReadZipStoredName(int fd, const ZipMemberSpan& span)
{
    constexpr std::uint16_t Utf8Flag = 1 << 11;
    unsigned char entry[CentralEntryLength];
    if (!readAt(fd, span.entryOffset, entry, sizeof entry) || !startsWith(entry, CentralSignature)) return std::nullopt;
    ZipStoredName name;
    name.utf8 = (u16(entry + 8) & Utf8Flag) != 0;
    name.bytes.resize(u16(entry + 28));
    if (!readAt(fd, span.entryOffset + CentralEntryLength, reinterpret_cast<unsigned char*>(name.bytes.data()),
                name.bytes.size()))
        return std::nullopt;
    return name;
}

std::optional<std::size_t> FindSharedBytes(const std::vector<ZipMemberSpan>& spans, const ZipDirectory& directory)
{
    constexpr std::size_t Records = SIZE_MAX;  // a span of the directory's own records
    struct Span {
        std::uint64_t begin, end;
        std::size_t member;
    };
    std::vector<Span> all;
    all.reserve(spans.size() + 2);
    for (std::size_t i = 0; i < spans.size(); ++i) all.push_back({spans[i].begin, spans[i].end, i});
    const std::uint64_t directoryEnd = sum(directory.offset, directory.size).value_or(UINT64_MAX);
    for (const Span& records : {Span{directory.offset, directoryEnd, Records},
                                Span{directory.endOffset, directory.endOffset + directory.endSize, Records}})
        if (records.end > records.begin) all.push_back(records);
    std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });

    // Sorted by their beginnings, the spans share no byte when each one
    // begins at or after the furthest end of those before it.
    std::uint64_t furthestEnd = 0;
    std::size_t furthestOwner = Records;
    for (const Span& span : all) {
        // The directory's records among themselves are libzip's to judge.
        if (span.begin < furthestEnd && (span.member != Records || furthestOwner != Records))
            return span.member != Records ? span.member : furthestOwner;
        if (span.end > furthestEnd) {
            furthestEnd = span.end;
            furthestOwner = span.member;
        }
    }
    return std::nullopt;
}

}  // namespace platform
