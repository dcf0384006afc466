#include "unzip.h"

#include "codepage.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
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
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

const QByteArray TemporaryPrefix(".unzip-");

// A temporary file is named "<prefix><process number>-<random>", so that a
// later run can tell whether the process that writes it is still there.
QByteArray temporaryName()
{
    return TemporaryPrefix + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// A temporary file of a run that ended before putting it in place: its
// process is gone, or its name carries no process number (as the unpacker
// wrote them before it recorded one).
bool isStaleTemporary(const char* name)
{
    const size_t prefixLength = size_t(TemporaryPrefix.size());
    if (std::strncmp(name, TemporaryPrefix.constData(), prefixLength) != 0) return false;
    const char* digits = name + prefixLength;
    const char* end = digits + std::strlen(digits);
    pid_t process = 0;
    const auto [rest, error] = std::from_chars(digits, end, process);
    if (error != std::errc() || rest == end || *rest != '-' || process <= 0) return true;
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

void removeStaleTemporaries(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries))
        if (isStaleTemporary(entry->d_name)) ::unlinkat(folder, entry->d_name, 0);
    ::closedir(entries);
}

// A new temporary file in the folder, made exclusively; its name is empty
// when none could be made (errno tells why).
QByteArray createTemporaryFile(int folder, int* fd)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = temporaryName();
        *fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (*fd >= 0) return name;
        if (errno != EEXIST) break;
    }
    return QByteArray();
}

// One member that the run writes.
struct PlannedMember {
    zip_uint64_t index = 0;
    QString storedName;         // as the archive names it
    QString name;               // the file's name in the folder
    QByteArray fileName;        // the same, as the system spells it
    zip_uint64_t size = 0;      // declared uncompressed size
    zip_uint64_t compressedSize = 0;
    QByteArray temporary;       // its temporary file while one exists
    bool crcPass = true;
};

TUnZipResult memberDamaged(const PlannedMember& member) { return {TUnZipError::MemberDamaged, member.storedName, 0}; }

TUnZipResult writeFailed(const QString& name, int error)
{
    const bool full = error == ENOSPC || error == EDQUOT;
    return {full ? TUnZipError::NoSpace : TUnZipError::WriteFailed, name, error};
}

// A name that cannot become a file in the folder fails before anything is
// written: one longer than the file system allows, or one held by a folder.
TUnZipResult checkTargetName(int folder, long longest, const PlannedMember& member)
{
    if (longest > 0 && member.fileName.size() > longest) return writeFailed(member.storedName, ENAMETOOLONG);
    struct stat info {};
    if (::fstatat(folder, member.fileName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
        return writeFailed(member.storedName, EISDIR);
    return {};
}

// The members to write, in archive order.
TUnZipResult planMembers(zip_t* archive, int folder, std::vector<PlannedMember>& plan)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    const long longestName = ::fpathconf(folder, _PC_NAME_MAX);
    for (zip_int64_t i = 0; i < count; ++i) {
        PlannedMember member;
        member.index = zip_uint64_t(i);
        member.storedName = memberName(archive, member.index);
        member.name = flatName(member.storedName);
        if (member.name.isEmpty() || !isPlainFileMember(archive, member.index)) continue;
        member.fileName = QFile::encodeName(member.name);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, member.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return memberDamaged(member);
        member.size = stat.size;
        member.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : stat.size;
        const TUnZipResult name = checkTargetName(folder, longestName, member);
        if (!name.Ok()) return name;
        plan.push_back(std::move(member));
    }
    return {};
}

zip_uint64_t saturatingAdd(zip_uint64_t a, zip_uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Whether the declared sizes, in whole blocks, and one inode per file fit in
// what the folder's file system has free; file systems that report no inode
// count are not asked for inodes.
TUnZipResult checkFreeSpace(int folder, const QString& folderName, const std::vector<PlannedMember>& plan)
{
    struct statvfs system {};
    if (::fstatvfs(folder, &system) != 0) return {};  // writing will tell
    const zip_uint64_t block = system.f_frsize ? system.f_frsize : system.f_bsize;
    zip_uint64_t blocks = 0;
    for (const PlannedMember& member : plan)
        blocks = saturatingAdd(blocks, block ? member.size / block + (member.size % block != 0) : 0);
    const bool tooManyFiles = system.f_files != 0 && plan.size() > system.f_favail;
    if (blocks > system.f_bavail || tooManyFiles) return {TUnZipError::NoSpace, folderName, ENOSPC};
    return {};
}

// The failure of the earliest member, in archive order, among those that
// failed; the workers stop taking members once there is one.
class FailureLog {
public:
    static constexpr size_t NoMember = SIZE_MAX - 1;  // a failure that concerns no member
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }
    void record(size_t position, const TUnZipResult& result)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (position < m_position) {
            m_position = position;
            m_result = result;
        }
        m_failed.store(true, std::memory_order_relaxed);
    }
    TUnZipResult result() const { return m_result; }  // after the workers have ended

private:
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    size_t m_position = SIZE_MAX;
    TUnZipResult m_result;
};

// Streams one member into a new temporary file. When another member has
// failed meanwhile it stops early; the run is then undone as a whole.
TUnZipResult writeTemporary(int folder, zip_t* archive, PlannedMember& member, std::vector<char>& buffer,
                            const FailureLog& failure)
{
    int fd = -1;
    member.temporary = createTemporaryFile(folder, &fd);
    Descriptor file(fd);
    if (!file.valid()) return writeFailed(member.storedName, errno);
    ZipMember data(zip_fopen_index(archive, member.index, 0));
    if (!data) return memberDamaged(member);
    zip_uint64_t total = 0;
    for (;;) {
        if (failure.failed()) return {};
        const zip_int64_t count = zip_fread(data.get(), buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            // libzip compares the check value at the end, after the last byte.
            if (zip_error_code_zip(zip_file_get_error(data.get())) != ZIP_ER_CRC) return memberDamaged(member);
            member.crcPass = false;
            break;
        }
        total += zip_uint64_t(count);
        if (total > member.size) return memberDamaged(member);
        if (!writeAll(file.get(), buffer.data(), count)) return writeFailed(member.storedName, errno);
    }
    if (total != member.size) return memberDamaged(member);
    if (!file.close()) return writeFailed(member.storedName, errno);
    return {};
}

// What the worker threads share: the members, the order in which they are
// taken (largest first, so that no thread is left with a big one at the end),
// and the first failure.
struct SharedWork {
    SharedWork(int folder, std::vector<PlannedMember>& plan, std::vector<size_t> order)
        : folder(folder), plan(plan), order(std::move(order))
    {
    }
    int folder;
    std::vector<PlannedMember>& plan;
    std::vector<size_t> order;
    std::atomic<size_t> next{0};
    FailureLog failure;
};

void runWorker(SharedWork& work, zip_t* archive)
{
    constexpr size_t BufferSize = 64 * 1024;
    std::vector<char> buffer(BufferSize);
    while (!work.failure.failed()) {
        const size_t taken = work.next.fetch_add(1, std::memory_order_relaxed);
        if (taken >= work.order.size()) return;
        const size_t position = work.order[taken];
        const TUnZipResult result = writeTemporary(work.folder, archive, work.plan[position], buffer, work.failure);
        if (!result.Ok()) work.failure.record(position, result);
    }
}

// A worker on a thread of its own, with an archive handle of its own:
// libzip's archives are not to be shared between threads.
void runWorkerThread(SharedWork& work, const QString& archiveFile)
{
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive(archiveFile, &error);
    if (!archive) work.failure.record(FailureLog::NoMember, {TUnZipError::ArchiveUnreadable, archiveFile, 0});
    else runWorker(work, archive.get());
}

std::vector<size_t> largestFirst(const std::vector<PlannedMember>& plan)
{
    std::vector<size_t> order(plan.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&plan](size_t a, size_t b) { return plan[a].compressedSize > plan[b].compressedSize; });
    return order;
}

// One thread per core, up to the cap, but none that would get less than a
// few milliseconds of inflating: starting a thread and opening the archive
// again cost more than a small package takes on one thread.
size_t threadCount(int requested, const std::vector<PlannedMember>& plan)
{
    constexpr zip_uint64_t CompressedBytesPerThread = 2 * 1024 * 1024;
    size_t wanted = size_t(requested);
    if (requested <= 0) {
        zip_uint64_t compressed = 0;
        for (const PlannedMember& member : plan) compressed = saturatingAdd(compressed, member.compressedSize);
        const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, TUnZip::MaxThreads);
        wanted = size_t(std::min<zip_uint64_t>(cores, 1 + compressed / CompressedBytesPerThread));
    }
    return std::max<size_t>(1, std::min(wanted, plan.size()));
}

// Writes every planned member to its temporary file, the calling thread
// being one of the workers.
TUnZipResult writeTemporaries(int folder, zip_t* archive, const QString& archiveFile, std::vector<PlannedMember>& plan,
                              int requestedThreads)
{
    SharedWork work{folder, plan, largestFirst(plan)};
    std::vector<std::thread> threads;
    const size_t count = threadCount(requestedThreads, plan);
    try {
        while (threads.size() + 1 < count)
            threads.emplace_back(runWorkerThread, std::ref(work), std::cref(archiveFile));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those that started share the work.
    }
    runWorker(work, archive);
    for (std::thread& thread : threads) thread.join();
    return work.failure.result();
}

// Renames the temporary files over their targets in archive order. When one
// cannot be renamed, the files already put in place by this run are removed
// again (a file that they replaced is gone with them).
TUnZipResult putInPlace(int folder, std::vector<PlannedMember>& plan)
{
    for (size_t i = 0; i < plan.size(); ++i) {
        PlannedMember& member = plan[i];
        if (::renameat(folder, member.temporary.constData(), folder, member.fileName.constData()) != 0) {
            const TUnZipResult failure = writeFailed(member.storedName, errno);
            for (size_t placed = 0; placed < i; ++placed) ::unlinkat(folder, plan[placed].fileName.constData(), 0);
            return failure;
        }
        member.temporary.clear();
    }
    return {};
}

void removeTemporaries(int folder, const std::vector<PlannedMember>& plan)
{
    for (const PlannedMember& member : plan)
        if (!member.temporary.isEmpty()) ::unlinkat(folder, member.temporary.constData(), 0);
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

TUnZipResult TUnZip::Extract()
{
    const QString folder = withoutTrailingSlash(ExtractDir);
    Descriptor folderFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd.valid()) return {TUnZipError::FolderUnusable, folder, errno};
    removeStaleTemporaries(folderFd.get());
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive(ArchiveFile, &error);
    if (!archive) return {TUnZipError::ArchiveUnreadable, ArchiveFile, 0};

    std::vector<PlannedMember> plan;
    TUnZipResult result = planMembers(archive.get(), folderFd.get(), plan);
    if (!result.Ok()) return result;
    result = checkFreeSpace(folderFd.get(), folder, plan);
    if (!result.Ok()) return result;
    result = writeTemporaries(folderFd.get(), archive.get(), ArchiveFile, plan, Threads);
    if (result.Ok()) result = putInPlace(folderFd.get(), plan);
    removeTemporaries(folderFd.get(), plan);
    if (!result.Ok()) return result;

    if (OnEnd)
        for (const PlannedMember& member : plan) OnEnd(folder + u'/' + member.name, member.crcPass);
    return {};
}

}  // namespace platform
