#include "unzip.h"

#include "codepage.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace platform {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipMember = std::unique_ptr<zip_file_t, ZipFileCloser>;

// A file descriptor that is closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and tells whether every write reached the file.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

const QByteArray LocalHeader("PK\x03\x04", 4);
const QByteArray EmptyArchive("PK\x05\x06", 4);
const QByteArray SpanMarker("PK\x07\x08", 4);
const QByteArray SingleSpanMarker("PK00", 4);

ZipArchive openArchive(const QString& path, int* error)
{
    *error = ZIP_ER_OK;
    return ZipArchive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, error));
}

// The first bytes of a regular file; nothing when there is no such file to read.
std::optional<QByteArray> leadingBytes(const QString& path)
{
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    char bytes[4];
    const ssize_t count = ::read(fd.get(), bytes, sizeof bytes);
    if (count < 0) return std::nullopt;
    return QByteArray(bytes, qsizetype(count));
}

// The member's name as written on the archive's system: UTF-8 when the
// member says so (libzip then gives the same name raw and strict), else the
// DOS Cyrillic code page of Russian Windows.
QString memberName(zip_t* archive, zip_uint64_t index)
{
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (!raw || !strict) return QString();
    const QByteArray rawName(raw);
    return rawName == strict ? QString::fromUtf8(rawName) : DecodeIbm866(rawName);
}

// The last component of a stored name, its folders written with "/" or "\"
// dropped; empty for a name that leaves no file name.
QString flatName(const QString& storedName)
{
    const QString name = storedName.mid(std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\')) + 1);
    if (name == u"." || name == u"..") return QString();
    return name;
}

// Members made on Unix carry their file type; only plain files are written,
// never links, folders or devices.
bool isPlainFileMember(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX) return true;
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
}

bool writeAll(int fd, const char* data, zip_int64_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

enum class CopyResult { Complete, CheckValueMismatch, Failed };

CopyResult copyMember(zip_t* archive, zip_uint64_t index, int fd)
{
    ZipMember member(zip_fopen_index(archive, index, 0));
    if (!member) return CopyResult::Failed;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t count = zip_fread(member.get(), buffer, sizeof buffer);
        if (count == 0) return CopyResult::Complete;
        if (count < 0)
            return zip_error_code_zip(zip_file_get_error(member.get())) == ZIP_ER_CRC ? CopyResult::CheckValueMismatch
                                                                                     : CopyResult::Failed;
        if (!writeAll(fd, buffer, count)) return CopyResult::Failed;
    }
}

// A new file of a random name in the folder, made exclusively.
QByteArray createTemporaryFile(int folder, int* fd)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name =
            ".unzip-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        *fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (*fd >= 0 || errno != EEXIST) return name;
    }
    return QByteArray();
}

// Writes one member under its name in the folder; false when nothing was
// written. crcPass tells whether the data matched its check value.
bool writeMember(int folder, zip_t* archive, zip_uint64_t index, const QString& name, bool* crcPass)
{
    int fd = -1;
    const QByteArray temporary = createTemporaryFile(folder, &fd);
    Descriptor file(fd);
    if (!file.valid()) return false;
    const CopyResult result = copyMember(archive, index, file.get());
    const bool closed = file.close();
    if (result != CopyResult::Failed && closed &&
        ::renameat(folder, temporary.constData(), folder, QFile::encodeName(name).constData()) == 0) {
        *crcPass = result == CopyResult::Complete;
        return true;
    }
    ::unlinkat(folder, temporary.constData(), 0);
    return false;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

TArcType TUnZip::ArcType() const
{
    const std::optional<QByteArray> leading = leadingBytes(ArchiveFile);
    if (!leading) return TArcType::atNone;
    const QByteArray& start = *leading;
    if (start == SpanMarker || start == SingleSpanMarker) return TArcType::atZipMV;
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive(ArchiveFile, &error);
    if (error == ZIP_ER_MULTIDISK) return TArcType::atZipMV;
    if (!archive) return TArcType::atOther;
    if (start == LocalHeader || start == EmptyArchive) return TArcType::atZip;
    // libzip takes an empty file for an empty archive; only members make it one.
    return zip_get_num_entries(archive.get(), 0) > 0 ? TArcType::atZipExe : TArcType::atOther;
}

void TUnZip::Extract()
{
    const QString folder = withoutTrailingSlash(ExtractDir);
    Descriptor folderFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd.valid()) return;
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive(ArchiveFile, &error);
    if (!archive) return;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const QString name = flatName(memberName(archive.get(), zip_uint64_t(index)));
        if (name.isEmpty() || !isPlainFileMember(archive.get(), zip_uint64_t(index))) continue;
        bool crcPass = false;
        if (writeMember(folderFd.get(), archive.get(), zip_uint64_t(index), name, &crcPass) && OnEnd)
            OnEnd(folder + u'/' + name, crcPass);
    }
}

}  // namespace platform
