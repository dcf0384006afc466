/*
 * Writes ZIP archives for tests. WriteZip makes real ones with libzip. RecordsOf writes one member
 * that way and splits off its local record and its central-directory entry, which the other
 * writers reassemble byte by byte into layouts libzip does not produce. DeclareUncompressedSize
 * rewrites an archive in place: libzip first adds placeholder extra fields when Zip64 is needed,
 * then the raw bytes are patched. All fields are little-endian at fixed offsets, and failures go
 * through gtest assertions, which return only from the helper that holds them.
 */
#include "zipfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

// Where the fields sit in a local header and in a central directory entry.
struct HeaderLayout {
    // Each int is a byte offset from the record's signature, and `name` is where the name bytes
    // begin.
    QByteArray signature;
    int compressedSize;
    int uncompressedSize;
    int nameLength;
    int extraLength;
    int name;
    int zip64Length;  // the sizes that its Zip64 extra field holds
};
// The Zip64 lengths follow declareIn, which sets both 32-bit sizes of a local header to 0xFFFFFFFF
// (16 bytes of Zip64 data) but only the uncompressed size of a central entry (8 bytes).
const HeaderLayout LocalLayout{QByteArray("PK\x03\x04", 4), 18, 22, 26, 28, 30, 16};
const HeaderLayout CentralLayout{QByteArray("PK\x01\x02", 4), 20, 24, 28, 30, 46, 8};

// An extra field of this id stands in for the Zip64 field, which libzip
// writes only for members that are large indeed.
constexpr zip_uint16_t PlaceholderId = 0x4B56;

// Adds a zero-filled extra field of PlaceholderId to the member's local and central records, as
// long as the Zip64 field it will become. declareIn can then overwrite it without moving any
// bytes. zip_close writes the archive back.
void addZip64Placeholders(const QString& path, const QByteArray& name)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    ASSERT_NE(archive, nullptr);
    const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0);
    // ZIP_EXTRA_FIELD_NEW appends a field rather than replacing an existing one.
    const QByteArray local(LocalLayout.zip64Length, '\0'), central(CentralLayout.zip64Length, '\0');
    ASSERT_EQ(zip_file_extra_field_set(archive, zip_uint64_t(index), PlaceholderId, ZIP_EXTRA_FIELD_NEW,
                                       reinterpret_cast<const zip_uint8_t*>(local.constData()), local.size(),
                                       ZIP_FL_LOCAL), 0);
    ASSERT_EQ(zip_file_extra_field_set(archive, zip_uint64_t(index), PlaceholderId, ZIP_EXTRA_FIELD_NEW,
                                       reinterpret_cast<const zip_uint8_t*>(central.constData()), central.size(),
                                       ZIP_FL_CENTRAL), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// put and get check no bounds, so callers must keep at + sizeof(T) within the bytes.
template <typename T>
void put(QByteArray& bytes, qsizetype at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

template <typename T>
T get(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// Patches every header of that layout that names the member; how many.
int declareIn(QByteArray& bytes, const HeaderLayout& layout, const QByteArray& name, quint64 size)
{
    // A signature can also occur inside member data. A match counts only when the name length and
    // name bytes agree, so stray signatures are skipped.
    int patched = 0;
    for (qsizetype at = bytes.indexOf(layout.signature); at >= 0; at = bytes.indexOf(layout.signature, at + 1)) {
        // A signature too near the end to hold the name ends the scan, since any later one is
        // nearer still.
        if (at + layout.name + name.size() > bytes.size()) break;
        if (get<quint16>(bytes, at + layout.nameLength) != name.size() ||
            bytes.mid(at + layout.name, name.size()) != name)
            continue;
        ++patched;
        // A size such as 5000 only rewrites the uncompressed field, leaving the compressed size
        // and any placeholder untouched. Exactly 0xFFFFFFFF takes the Zip64 way, because that
        // value in a 32-bit field points to a Zip64 field.
        if (size < 0xFFFFFFFF) {
            put(bytes, at + layout.uncompressedSize, quint32(size));
            continue;
        }
        // The Zip64 field holds the sizes whose 32-bit fields read 0xFFFFFFFF:
        // in a local header both, in the central directory the uncompressed one.
        const quint32 compressed = get<quint32>(bytes, at + layout.compressedSize);
        put(bytes, at + layout.uncompressedSize, quint32(0xFFFFFFFF));
        qsizetype field = at + layout.name + name.size();
        const qsizetype extraEnd = field + get<quint16>(bytes, at + layout.extraLength);
        // Extra fields are a 2-byte id, a 2-byte length and the data, so a field of length 9 ahead
        // of the placeholder moves `field` by 13.
        while (field + 4 <= extraEnd && get<quint16>(bytes, field) != PlaceholderId)
            field += 4 + get<quint16>(bytes, field + 2);
        // A header without a placeholder fails the test and ends the whole scan. This header is
        // already counted.
        EXPECT_LT(field + 4, extraEnd) << "no placeholder field";
        if (field + 4 >= extraEnd) return patched;
        // Id 0x0001 is the Zip64 extended information field. Its data starts with the uncompressed
        // size, and local headers carry the compressed size 8 bytes after that.
        put(bytes, field, quint16(0x0001));
        put(bytes, field + 4, quint64(size));
        // Only the local layout has a 16-byte Zip64 length.
        if (layout.zip64Length == 16) {
            put(bytes, at + layout.compressedSize, quint32(0xFFFFFFFF));
            put(bytes, field + 12, quint64(compressed));
        }
    }
    return patched;
}

// Fields of a central-directory entry and of the end record.
constexpr int CentralCompressedSize = 20, CentralNameLength = 28, CentralExtraLength = 30, CentralCommentLength = 32,
              CentralLocalOffset = 42, CentralName = 46;
// The entry counts of the end record sit at 8 (this disk) and 10 (in all); endRecord writes both.
constexpr int EndRecordLength = 22, EndDirectorySize = 12, EndDirectoryOffset = 16, EndCommentLength = 20;
// The Zip64 end record here has no extensible data, so its length is fixed.
constexpr int Zip64EndRecordLength = 56, Zip64LocatorLength = 20;

// replace resizes the bytes, so the extra field and comment after the name move with it. The
// offset is always written, cut to 32 bits. The compressed size changes only when given.
QByteArray entryBytes(const DirectoryEntry& entry)
{
    QByteArray bytes = entry.central;
    if (!entry.name.isEmpty()) {
        bytes.replace(CentralName, get<quint16>(bytes, CentralNameLength), entry.name);
        put(bytes, CentralNameLength, quint16(entry.name.size()));
    }
    put(bytes, CentralLocalOffset, quint32(entry.offset));
    if (entry.compressedSize) put(bytes, CentralCompressedSize, *entry.compressedSize);
    return bytes;
}

// An end record of a central directory, with room for a comment of that length after it.
QByteArray endRecord(quint16 entries, quint32 directorySize, quint32 directoryOffset, quint16 commentLength = 0)
{
    // The disk numbers at 4 to 7 stay zero, as in an archive on one disk.
    QByteArray end(EndRecordLength, '\0');
    end.replace(0, 4, QByteArray("PK\x05\x06", 4));
    put(end, 8, entries);
    put(end, 10, entries);
    put(end, EndDirectorySize, directorySize);
    put(end, EndDirectoryOffset, directoryOffset);
    put(end, EndCommentLength, commentLength);
    return end;
}

QByteArray directoryOf(const QList<DirectoryEntry>& entries)
{
    QByteArray directory;
    for (const DirectoryEntry& entry : entries) directory += entryBytes(entry);
    return directory;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

// Writes the member alone to a scratch archive that is removed with `folder`. The end record is
// read as the last 22 bytes, so this relies on the archive having no comment. Everything before
// the directory offset is the local record with its data. The EXPECT checks that the directory is
// exactly one entry. If the file cannot be read, both records come back empty.
MemberRecords RecordsOf(const ZipMember& member)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.zip"));
    WriteZip(path, {member});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QByteArray end = bytes.right(EndRecordLength);
    const quint32 offset = get<quint32>(end, EndDirectoryOffset), size = get<quint32>(end, EndDirectorySize);
    const QByteArray central = bytes.mid(offset, size);
    EXPECT_EQ(central.size(), CentralName + get<quint16>(central, CentralNameLength) +
                                  get<quint16>(central, CentralExtraLength) + get<quint16>(central, CentralCommentLength));
    return {bytes.left(offset), central};
}

// The directory begins right after `records`, so entry offsets count from the start of `records`,
// which is the start of the file. The entry count is cut to 16 bits.
void WriteZipOfRecords(const QString& path, const QByteArray& records, const QList<DirectoryEntry>& entries)
{
    const QByteArray directory = directoryOf(entries);
    writeFile(path, records + directory + endRecord(quint16(entries.size()), quint32(directory.size()), quint32(records.size())));
}

void WriteZipWithDataDescriptors(const QString& path, const QList<ZipMember>& members,
                                 bool uncompressedSizeInLocalHeader)
{
    // Flag bit 3 tells readers that the check value and sizes follow the data.
    constexpr int LocalFlags = 6, LocalCheckValue = 14, CentralFlags = 8;
    constexpr quint16 DataDescriptorFlag = 1 << 3;
    QByteArray records;
    QList<DirectoryEntry> entries;
    for (const ZipMember& member : members) {
        MemberRecords written = RecordsOf(member);
        QByteArray& local = written.local;
        // The check value and both sizes are copied from offsets 14 to 25 before the lines below
        // zero them, so this copy must come first.
        QByteArray descriptor("PK\x07\x08", 4);
        descriptor += local.mid(LocalCheckValue, 12);  // check value, compressed and uncompressed size
        put(local, LocalFlags, quint16(get<quint16>(local, LocalFlags) | DataDescriptorFlag));
        put(local, LocalCheckValue, quint32(0));
        put(local, LocalLayout.compressedSize, quint32(0));
        if (!uncompressedSizeInLocalHeader) put(local, LocalLayout.uncompressedSize, quint32(0));
        put(written.central, CentralFlags, quint16(get<quint16>(written.central, CentralFlags) | DataDescriptorFlag));
        // A record's offset is the length of `records` so far. After a 120-byte first record and
        // its 16-byte descriptor, the second member gets 136.
        entries.append({written.central, quint64(records.size()), {}, {}});
        records += local + descriptor;
    }
    WriteZipOfRecords(path, records, entries);
}

void WriteZipOfTwoDirectories(const QString& path, TwoDirectories layout)
{
    // outer.bin is stored uncompressed, so the copy of inner's local record after the 4 bytes
    // "lead" lies verbatim in the file.
    const MemberRecords inner = RecordsOf({"inner.htm", "inner"});
    const MemberRecords outer = RecordsOf(ZipMember("outer.bin", "lead" + inner.local).uncompressed());
    const MemberRecords later = RecordsOf({"later.htm", QByteArray(7000, 'l')});
    const QByteArray records = outer.local + later.local;
    const QByteArray honest =
        directoryOf({{outer.central, 0, {}, {}}, {later.central, quint64(outer.local.size()), {}, {}}});
    const QByteArray sharing =
        directoryOf({{outer.central, 0, {}, {}}, {inner.central, quint64(outer.local.indexOf(inner.local, 30)), {}, {}}});
    // Equal sizes keep the offsets below valid for either order.
    EXPECT_EQ(honest.size(), sharing.size());
    const bool sharingFirst = layout != TwoDirectories::SharingLast;
    const QByteArray& first = sharingFirst ? sharing : honest;
    const QByteArray& second = sharingFirst ? honest : sharing;
    const quint32 firstOffset = quint32(records.size());
    // The second directory starts after the first one and its 22-byte end record; any comment of
    // the first record covers bytes that follow rather than adding any.
    const quint32 secondOffset = firstOffset + quint32(first.size()) + EndRecordLength;
    // The comment length equals the second directory plus its end record, so the first end record
    // with its comment also reaches the end of the file.
    const quint16 firstComment = layout == TwoDirectories::BothEndTheFile ? quint16(second.size() + EndRecordLength) : 0;
    writeFile(path, records + first + endRecord(2, quint32(first.size()), firstOffset, firstComment) + second +
                        endRecord(2, quint32(second.size()), secondOffset));
}

// The directory offset is 4, right after the lone signature, and the directory size is 0. In the
// Zip64 case, the plain end record holds 0xFFFF and 0xFFFFFFFF, which send readers to the Zip64
// record. The locator gives that record's offset (4) and one disk in total. The record's size
// field counts the 44 bytes after its first 12.
void WriteEndRecordsClaiming(const QString& path, quint64 entries, bool zip64)
{
    const QByteArray start("PK\x03\x04", 4);
    if (!zip64) {
        writeFile(path, start + endRecord(quint16(entries), 0, quint32(start.size())));
        return;
    }
    QByteArray record(Zip64EndRecordLength, '\0');
    record.replace(0, 4, QByteArray("PK\x06\x06", 4));
    put(record, 4, quint64(Zip64EndRecordLength - 12));
    put(record, 24, entries);
    put(record, 32, entries);
    put(record, 48, quint64(start.size()));
    QByteArray locator(Zip64LocatorLength, '\0');
    locator.replace(0, 4, QByteArray("PK\x06\x07", 4));
    put(locator, 8, quint64(start.size()));
    put(locator, 16, quint32(1));
    writeFile(path, start + record + locator + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
}

void DeclareUncompressedSize(const QString& path, const QByteArray& name, quint64 size)
{
    // Only libzip's rewrite of the archive can make room for the Zip64 fields. The file is then
    // opened afresh and reads the rewritten bytes.
    if (size >= 0xFFFFFFFF) addZip64Placeholders(path, name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Exactly one local header and one central entry must match. A repeated name or a missing one
    // fails the test.
    EXPECT_EQ(declareIn(bytes, LocalLayout, name, size), 1);
    EXPECT_EQ(declareIn(bytes, CentralLayout, name, size), 1);
    // Patching never changes the length, so writing from offset 0 replaces the whole file without
    // truncating it.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void WriteZip(const QString& path, const QList<ZipMember>& members)
{
    int error = 0;
    // ZIP_TRUNCATE discards whatever archive the path already holds.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipMember& member : members) {
        // The members' bytes live until the archive is closed below.
        zip_source_t* source = zip_source_buffer(archive, member.data.constData(), zip_uint64_t(member.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.constData(), source, member.nameEncoding);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        // The mode goes in the upper 16 bits of the external attributes, with Unix as the host.
        // asSymlink's 0120777 marks a symbolic link whose data is the link target.
        if (member.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, *member.unixMode << 16);
        // Without this call, libzip applies its default compression.
        if (member.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

}  // namespace testing_support
