#include "unzip.h"

#include "codepage.h"
#include "descriptor.h"
#include "labfiles.h"
#include "ziplayout.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

const QByteArray LocalHeader("PK\x03\x04", 4);
const QByteArray EmptyArchive("PK\x05\x06", 4);
const QByteArray SpanMarker("PK\x07\x08", 4);
const QByteArray SingleSpanMarker("PK00", 4);

// The archive file as libzip reads it: the descriptor that the layout check
// read, up to the end of the end records that it took. Each reader (one per
// thread) reads by position, so that none moves another's file offset.
struct ArchiveSource {
    int fd = -1;
    zip_uint64_t size = 0;
};

struct SourceState {
    ArchiveSource archive;
    zip_uint64_t position = 0;
    zip_error_t error;
};

zip_int64_t readArchiveSource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* state = static_cast<SourceState*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        state->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t wanted = std::min(length, state->archive.size - state->position);
        zip_uint64_t done = 0;
        while (done < wanted) {
            const ssize_t count = ::pread(state->archive.fd, static_cast<char*>(data) + done, size_t(wanted - done),
                                          off_t(state->position + done));
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                zip_error_set(&state->error, ZIP_ER_READ, errno);
                return -1;
            }
            if (count == 0) break;
            done += zip_uint64_t(count);
        }
        state->position += done;
        return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&state->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = state->archive.size;
        stat->valid |= ZIP_STAT_SIZE;
        return zip_int64_t(sizeof *stat);
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(state->position, state->archive.size, data, length, &state->error);
        if (at < 0) return -1;
        state->position = zip_uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(state->position);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&state->error);
        delete state;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libzip's own consistency check (ZIP_CHECKCONS) is not asked for: it
// refuses archives that common tools write, such as those of libarchive
// (bsdtar, cmake -E tar), whose local headers give the uncompressed size but
// no check value before a data descriptor. That libzip reads the directory
// that the layout check read rests on what it is given to read instead: the
// file up to the end records that the check took, in which no other end
// record names a directory that lists members (ReadZipDirectory).
ZipArchive openArchive(const ArchiveSource& archive, int* error)
{
    zip_error_t failure;
    zip_error_init(&failure);
    auto* state = new SourceState{archive, 0, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function_create(readArchiveSource, state, &failure);
    zip_t* opened = nullptr;
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    } else if (!(opened = zip_open_from_source(source, ZIP_RDONLY, &failure))) {
        zip_source_free(source);
    }
    *error = opened ? ZIP_ER_OK : zip_error_code_zip(&failure);
    zip_error_fini(&failure);
    return ZipArchive(opened);
}

// What libzip sees of the archive: up to the end of the end records that
// the layout check took, or the whole file when it took none.
zip_uint64_t readableSize(int fd, const std::optional<ZipDirectory>& directory)
{
    if (directory) return directory->endOffset + directory->endSize;
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? zip_uint64_t(info.st_size) : 0;
}

// The first bytes of the file; nothing when they cannot be read.
std::optional<QByteArray> leadingBytes(int fd)
{
    char bytes[4];
    const ssize_t count = ::pread(fd, bytes, sizeof bytes, 0);
    if (count < 0) return std::nullopt;
    return QByteArray(bytes, qsizetype(count));
}

// A member's name as written on the archive's system: UTF-8 when the
// member says so, else the DOS Cyrillic code page of Russian Windows.
QString storedNameText(const QByteArray& bytes, bool utf8) { return utf8 ? QString::fromUtf8(bytes) : DecodeIbm866(bytes); }

QString memberName(zip_t* archive, zip_uint64_t index)
{
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (!raw || !strict) return QString();
    // libzip does not show the UTF-8 flag, but gives a name so flagged (or
    // one of plain ASCII) the same raw and strict.
    const QByteArray rawName(raw);
    return storedNameText(rawName, rawName == strict);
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

// Random, so that runs writing into one folder seldom try the same name;
// the file is made exclusively all the same.
QByteArray temporaryName()
{
    return TemporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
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

// Of members whose names differ in letter case only, each takes the name of
// the last of them, as on a file system that ignores case.
void nameCaseTwinsAfterTheLast(std::vector<PlannedMember>& plan)
{
    std::vector<QString> folded;
    folded.reserve(plan.size());
    QHash<QString, size_t> last;
    last.reserve(qsizetype(plan.size()));
    for (size_t i = 0; i < plan.size(); ++i) {
        folded.push_back(plan[i].name.toCaseFolded());
        last.insert(folded.back(), i);
    }
    for (size_t i = 0; i < plan.size(); ++i) plan[i].name = plan[last.value(folded[i])].name;
}

// The members to write, in archive order.
TUnZipResult planMembers(zip_t* archive, int folder, std::vector<PlannedMember>& plan)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        PlannedMember member;
        member.index = zip_uint64_t(i);
        member.storedName = memberName(archive, member.index);
        member.name = flatName(member.storedName);
        if (member.name.isEmpty() || !isPlainFileMember(archive, member.index)) continue;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, member.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return memberDamaged(member);
        member.size = stat.size;
        member.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : stat.size;
        plan.push_back(std::move(member));
    }
    nameCaseTwinsAfterTheLast(plan);
    const long longestName = ::fpathconf(folder, _PC_NAME_MAX);
    for (PlannedMember& member : plan) {
        member.fileName = QFile::encodeName(member.name);
        const TUnZipResult name = checkTargetName(folder, longestName, member);
        if (!name.Ok()) return name;
    }
    return {};
}

// An archive whose members' records share bytes unpacks one block of data
// as many times as members point at it, so that a small package fills the
// folder; the free-space check, which trusts the declared sizes, cannot see
// it. Then libzip opens the archive, and the directory read here is checked
// to be the one that libzip reads: the same members of the same compressed
// sizes.
TUnZipResult openCheckedArchive(const ArchiveSource& source, const ZipDirectory& directory,
                                const QString& archiveFile, ZipArchive& archive)
{
    const TUnZipResult unreadable{TUnZipError::ArchiveUnreadable, archiveFile, 0};
    const std::optional<std::vector<ZipMemberSpan>> spans = ReadZipMemberSpans(source.fd, directory);
    if (!spans) return unreadable;
    if (const std::optional<size_t> shared = FindSharedBytes(*spans, directory)) {
        const std::optional<ZipStoredName> name = ReadZipStoredName(source.fd, (*spans)[*shared]);
        return {TUnZipError::MembersOverlap,
                name ? storedNameText(QByteArray::fromStdString(name->bytes), name->utf8) : QString(), 0};
    }
    int error = ZIP_ER_OK;
    archive = openArchive(source, &error);
    if (!archive || zip_int64_t(spans->size()) != zip_get_num_entries(archive.get(), 0)) return unreadable;
    for (size_t i = 0; i < spans->size(); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE) ||
            stat.comp_size != (*spans)[i].compressedSize)
            return unreadable;
    }
    return {};
}

zip_uint64_t saturatingAdd(zip_uint64_t a, zip_uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// What the unpacking leaves free on the folder's file system for other
// programs: a twentieth of its blocks and of its files, and at least 16 MiB
// and 1024 files. The user's runtime folder is a small file system in memory
// (a tenth of the memory by default, a few hundred MiB) in which the
// session's programs keep their sockets, locks and small files; filled up,
// their writes fail. A twentieth is more than they hold in practice, the
// floor keeps room on the smallest of these file systems, and a lab package
// of a few MiB still fits with ease.
constexpr zip_uint64_t ReserveDivisor = 20;
constexpr zip_uint64_t LeastReservedBytes = 16 * 1024 * 1024;
constexpr zip_uint64_t LeastReservedFiles = 1024;

// Whether the declared sizes, in whole blocks, and one inode per file fit in
// what the folder's file system has free beyond the reserve; file systems
// that report no inode count are not asked for inodes.
TUnZipResult checkFreeSpace(int folder, const QString& folderName, const std::vector<PlannedMember>& plan)
{
    struct statvfs system {};
    if (::fstatvfs(folder, &system) != 0) return {};  // writing will tell
    const zip_uint64_t block = system.f_frsize ? system.f_frsize : system.f_bsize;
    if (block == 0) return {};
    zip_uint64_t blocks = std::max<zip_uint64_t>(system.f_blocks / ReserveDivisor, LeastReservedBytes / block);
    for (const PlannedMember& member : plan)
        blocks = saturatingAdd(blocks, member.size / block + (member.size % block != 0));
    const zip_uint64_t files =
        saturatingAdd(plan.size(), std::max<zip_uint64_t>(system.f_files / ReserveDivisor, LeastReservedFiles));
    const bool tooManyFiles = system.f_files != 0 && files > system.f_favail;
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
TUnZipResult writeTemporary(int workFolder, zip_t* archive, PlannedMember& member, std::vector<char>& buffer,
                            const FailureLog& failure)
{
    int fd = -1;
    member.temporary = createTemporaryFile(workFolder, &fd);
    Descriptor file(fd);
    if (!file.valid()) return writeFailed(member.storedName, errno);
    ZipMember data(zip_fopen_index(archive, member.index, 0));
    if (!data) return memberDamaged(member);
    zip_uint64_t total = 0;
    for (;;) {
        if (failure.failed()) return {};
        // libzip compares the check value at the end, after the last byte:
        // a mismatch is a failed read there.
        const zip_int64_t count = zip_fread(data.get(), buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) return memberDamaged(member);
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
    SharedWork(const ArchiveSource& archive, int workFolder, std::vector<PlannedMember>& plan, std::vector<size_t> order)
        : archive(archive), workFolder(workFolder), plan(plan), order(std::move(order))
    {
    }
    ArchiveSource archive;
    int workFolder;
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
        const TUnZipResult result = writeTemporary(work.workFolder, archive, work.plan[position], buffer, work.failure);
        if (!result.Ok()) work.failure.record(position, result);
    }
}

// A worker on a thread of its own, with an archive handle of its own:
// libzip's archives are not to be shared between threads.
void runWorkerThread(SharedWork& work, const QString& archiveFile)
{
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive(work.archive, &error);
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
TUnZipResult writeTemporaries(int workFolder, zip_t* archive, const ArchiveSource& source, const QString& archiveFile,
                              std::vector<PlannedMember>& plan, int requestedThreads)
{
    SharedWork work{source, workFolder, plan, largestFirst(plan)};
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
TUnZipResult putInPlace(int workFolder, int folder, std::vector<PlannedMember>& plan)
{
    for (size_t i = 0; i < plan.size(); ++i) {
        PlannedMember& member = plan[i];
        if (::renameat(workFolder, member.temporary.constData(), folder, member.fileName.constData()) != 0) {
            const TUnZipResult failure = writeFailed(member.storedName, errno);
            for (size_t placed = 0; placed < i; ++placed) ::unlinkat(folder, plan[placed].fileName.constData(), 0);
            return failure;
        }
        member.temporary.clear();
    }
    return {};
}

void removeTemporaries(int workFolder, const std::vector<PlannedMember>& plan)
{
    for (const PlannedMember& member : plan)
        if (!member.temporary.isEmpty()) ::unlinkat(workFolder, member.temporary.constData(), 0);
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

// A package that is no regular file (a FIFO, say) is none to read: opening
// it must not wait for a writer.
int openArchiveFile(const QString& archiveFile) { return OpenRegularDescriptor(archiveFile); }

// The central directory of the archive as its end records describe it.
std::optional<ZipDirectory> readDirectory(const Descriptor& archiveFd)
{
    if (!archiveFd.valid()) return std::nullopt;
    return ReadZipDirectory(archiveFd.get());
}

// A folder that the caller holds (a copy of its descriptor), or else the
// folder of that name.
Descriptor heldOrOpened(int held, const QString& folder)
{
    if (held >= 0) return Descriptor(::fcntl(held, F_DUPFD_CLOEXEC, 0));
    return Descriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

TArcType TUnZip::ArcType() const
{
    const Descriptor archiveFd(openArchiveFile(ArchiveFile));
    const std::optional<QByteArray> leading = archiveFd.valid() ? leadingBytes(archiveFd.get()) : std::nullopt;
    if (!leading) return TArcType::atNone;
    const QByteArray& start = *leading;
    if (start == SpanMarker || start == SingleSpanMarker) return TArcType::atZipMV;
    const bool plainStart = start == LocalHeader || start == EmptyArchive;
    // An archive of too many members is not handed to libzip, which would
    // read its whole directory: its start and its end record tell enough.
    const std::optional<ZipDirectory> directory = readDirectory(archiveFd);
    if (plainStart && directory && directory->entries > MaxMembers) return TArcType::atZip;
    int error = ZIP_ER_OK;
    const ZipArchive archive = openArchive({archiveFd.get(), readableSize(archiveFd.get(), directory)}, &error);
    if (error == ZIP_ER_MULTIDISK) return TArcType::atZipMV;
    if (!archive) return TArcType::atOther;
    if (plainStart) return TArcType::atZip;
    // libzip takes an empty file for an empty archive; only members make it one.
    return zip_get_num_entries(archive.get(), 0) > 0 ? TArcType::atZipExe : TArcType::atOther;
}

TUnZipResult TUnZip::Extract()
{
    // The end records come before anything else: libzip reads the whole
    // central directory into memory when it opens an archive.
    const Descriptor archiveFd(openArchiveFile(ArchiveFile));
    const std::optional<ZipDirectory> directory = readDirectory(archiveFd);
    if (!directory) return {TUnZipError::ArchiveUnreadable, ArchiveFile, 0};
    if (directory->otherDirectoryNamed) return {TUnZipError::DirectoriesDisagree, ArchiveFile, 0};
    if (directory->entries > MaxMembers) return {TUnZipError::TooManyMembers, ArchiveFile, 0};

    const QString folder = withoutTrailingSlash(ExtractDir);
    const Descriptor folderFd = heldOrOpened(ExtractDirFd, folder);
    if (!folderFd.valid()) return {TUnZipError::FolderUnusable, folder, errno};
    // The temporary files go to the extract folder itself unless a work folder is given.
    const bool ownWorkFolder = WorkDirFd >= 0 || !WorkDir.isEmpty();
    const QString workFolder = ownWorkFolder ? withoutTrailingSlash(WorkDir) : folder;
    const Descriptor workFd = heldOrOpened(ownWorkFolder ? WorkDirFd : folderFd.get(), workFolder);
    if (!workFd.valid()) return {TUnZipError::FolderUnusable, workFolder, errno};
    const ArchiveSource source{archiveFd.get(), readableSize(archiveFd.get(), directory)};
    ZipArchive archive;
    TUnZipResult result = openCheckedArchive(source, *directory, ArchiveFile, archive);
    if (!result.Ok()) return result;

    std::vector<PlannedMember> plan;
    result = planMembers(archive.get(), folderFd.get(), plan);
    if (!result.Ok()) return result;
    result = checkFreeSpace(folderFd.get(), folder, plan);
    if (!result.Ok()) return result;
    result = writeTemporaries(workFd.get(), archive.get(), source, ArchiveFile, plan, Threads);
    if (result.Ok()) result = putInPlace(workFd.get(), folderFd.get(), plan);
    removeTemporaries(workFd.get(), plan);
    if (!result.Ok()) return result;

    if (OnEnd)
        for (const PlannedMember& member : plan) OnEnd(folder + u'/' + member.name);
    return {};
}

}  // namespace platform
