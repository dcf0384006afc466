#include "labfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// A name as letter case does not matter to it: every character in its simple
// case folding, which is also what case-insensitive comparison uses.
QString folded(const QString& name)
{
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii) {
        QString out = name;
        for (QChar& c : out)
            if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
        return out;
    }
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f))
            out.append(QChar(QChar::highSurrogate(f))).append(QChar(QChar::lowSurrogate(f)));
        else
            out.append(QChar(char16_t(f)));
    }
    return out;
}

// The only entry among the names that equals the component without regard
// to case; none when there is none or more than one.
std::optional<QString> uniqueCaselessMatch(const QStringList& names, const QString& component)
{
    std::optional<QString> found;
    for (const QString& name : names) {
        if (name.compare(component, Qt::CaseInsensitive) != 0) continue;
        if (found) return std::nullopt;
        found = name;
    }
    return found;
}

std::optional<QString> matchInFolder(const QString& folder, const QString& component)
{
    return uniqueCaselessMatch(QDir(folder).entryList(EveryEntry), component);
}

// A link counts whatever its target (asked first: that one look-up also tells
// whether any other entry exists).
bool entryExists(const QFileInfo& info) { return info.isSymLink() || info.exists(); }

// Where the first wildcard of a mask stands (its length when it has none).
qsizetype firstWildcard(QStringView mask)
{
    const auto at = std::find_if(mask.begin(), mask.end(), [](QChar c) { return c == u'*' || c == u'?'; });
    return at - mask.begin();
}

// The length in code units of the character at a place.
qsizetype charLength(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

// Whether a name matches a wildcard mask as the directory search matches
// them: "*" stands for any run of characters, also none, "?" for one. Both
// come folded, so that letter case does not count.
bool matchesMask(QStringView name, QStringView mask)
{
    qsizetype n = 0, m = 0;
    qsizetype star = -1, starName = 0;  // the last "*" and where its run ends so far
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            starName = n;
        } else if (m < mask.size() && mask[m] == u'?') {
            n += charLength(name, n);
            ++m;
        } else if (m < mask.size() && mask[m] == name[n]) {
            ++n;
            ++m;
        } else if (star >= 0) {
            starName += charLength(name, starName);
            n = starName;
            m = star + 1;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

// "C:\x" and "c:x" name a drive on Windows.
bool isDriveName(const QString& name)
{
    return name.size() >= 2 && name[1] == u':' && name[0].unicode() < 128 && name[0].isLetter();
}

bool isWithin(const QString& path, const QString& root)
{
    if (root.isEmpty()) return false;
    if (root == u"/") return true;
    return path == root || (path.startsWith(root) && path[root.size()] == u'/');
}

// The literal, Windows-free form of a name: "/" for every "\".
QString withSlashes(const QString& value) { return QString(value).replace(u'\\', u'/'); }

// The names of every entry of a folder (of every kind, "." and ".." aside)
// with their types, read straight from the directory: the entries of the
// toolkit's listing of every entry, without looking at each entry.
void listEntries(const QString& folder, QStringList& names, std::vector<unsigned char>& types)
{
    DIR* directory = opendir(QFile::encodeName(folder).constData());
    if (!directory) return;
    while (const dirent* entry = readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.append(QFile::decodeName(entry->d_name));
        types.push_back(entry->d_type);
    }
    closedir(directory);
}

// Why an opened file is none that OpenRegularFile gives (its error); 0 for a
// regular file within the size.
int unfitness(int fd, qint64 maxSize)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return ENODEV;
    if (info.st_size > maxSize) return EFBIG;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- LabFolder

// An entry on the way to a name: its path, its type as the directory listing
// tells it (DT_UNKNOWN when not listed) and, when already looked at, what the
// file system told.
struct LabFolder::Candidate {
    QString path;
    unsigned char type = DT_UNKNOWN;
    std::optional<QFileInfo> info;
};

struct LabFolder::Listing {
    QStringList names;                                   // as the directory gives them
    std::vector<unsigned char> types;                     // the directory's type of each (DT_REG, DT_LNK, ...)
    std::vector<std::pair<QString, qsizetype>> byFolded;  // folded name and its index in names, sorted

    explicit Listing(const QString& folder)
    {
        listEntries(folder, names, types);
        byFolded.reserve(size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) byFolded.emplace_back(folded(names[i]), i);
        std::sort(byFolded.begin(), byFolded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // The entries whose folded names begin with the folded prefix.
    auto withFoldedPrefix(const QString& prefix) const
    {
        const auto first = std::lower_bound(byFolded.begin(), byFolded.end(), prefix,
                                            [](const auto& entry, const QString& p) { return entry.first < p; });
        auto last = first;
        while (last != byFolded.end() && last->first.startsWith(prefix)) ++last;
        return std::pair(first, last);
    }
};

LabFolder::LabFolder(QString path) : m_path(std::move(path)) {}

const LabFolder::Listing& LabFolder::listing() const
{
    if (!m_listing) m_listing = std::make_shared<const Listing>(m_path);
    return *m_listing;
}

const QString& LabFolder::root() const
{
    if (m_root.isNull()) m_root = QFileInfo(m_path).canonicalFilePath();
    return m_root;
}

std::optional<LabFolder::Candidate> LabFolder::listedEntry(const QString& component) const
{
    const QString key = folded(component);
    const auto [first, last] = listing().withFoldedPrefix(key);
    std::vector<qsizetype> sameFolding;
    for (auto it = first; it != last && it->first.size() == key.size(); ++it) sameFolding.push_back(it->second);
    const QStringList& names = listing().names;
    auto found =
        std::find_if(sameFolding.begin(), sameFolding.end(), [&](qsizetype i) { return names[i] == component; });
    if (found == sameFolding.end()) {
        found = std::find_if(sameFolding.begin(), sameFolding.end(),
                             [&](qsizetype i) { return names[i].compare(component, Qt::CaseInsensitive) == 0; });
        const bool unique = found != sameFolding.end() &&
                            std::none_of(found + 1, sameFolding.end(), [&](qsizetype i) {
                                return names[i].compare(component, Qt::CaseInsensitive) == 0;
                            });
        if (!unique) return std::nullopt;
    }
    return Candidate{m_path + u'/' + names[*found], listing().types[size_t(*found)], std::nullopt};
}

std::optional<LabFolder::Candidate> LabFolder::entryOf(const QString& folder, const QString& component,
                                                       bool atTop) const
{
    // Once the folder is listed, the listing answers for its entries.
    if (atTop && m_listing) return listedEntry(component);
    QFileInfo exact(folder + u'/' + component);
    if (entryExists(exact)) return Candidate{exact.filePath(), DT_UNKNOWN, exact};
    if (atTop) return listedEntry(component);
    const std::optional<QString> match = matchInFolder(folder, component);
    if (!match) return std::nullopt;
    return Candidate{folder + u'/' + *match, DT_UNKNOWN, std::nullopt};
}

// A plain file or folder that the listing shows needs no further look.
LabFileName LabFolder::classify(const Candidate& candidate) const
{
    if (candidate.type == DT_REG) return {LabFileStatus::Inside, candidate.path, true, false};
    if (candidate.type == DT_DIR) return {LabFileStatus::Inside, candidate.path, false, true};
    const QFileInfo entry = candidate.info.value_or(QFileInfo(candidate.path));
    if (leadsOutside(entry)) return {LabFileStatus::Refused, {}, false, false};
    return {LabFileStatus::Inside, candidate.path, entry.isFile(), entry.isDir()};
}

LabFileName LabFolder::Find(const QString& value) const
{
    const QString name = withSlashes(value);
    if (name.startsWith(u'/') || isDriveName(name) || name.contains(QChar(0))) return {LabFileStatus::Refused, {}};
    const QStringList components = name.split(u'/', Qt::SkipEmptyParts);
    if (components.contains(QStringLiteral(".."))) return {LabFileStatus::Refused, {}};

    LabFileName found{LabFileStatus::Inside, m_path, false, true};
    bool atTop = true;
    for (const QString& component : components) {
        if (component == u".") continue;
        const std::optional<Candidate> entry = entryOf(found.path, component, atTop);
        if (!entry) return {LabFileStatus::Missing, {}};
        found = classify(*entry);
        if (found.status == LabFileStatus::Refused) return found;
        atTop = false;
    }
    if (atTop) found.path += u'/';  // the folder itself
    return found;
}

LabFileName LabFolder::Listed(const QString& name) const
{
    const std::optional<Candidate> entry = listedEntry(name);
    return entry ? classify(*entry) : LabFileName{};
}

QStringList LabFolder::Matching(const QString& mask) const
{
    // Only names that begin with the mask's literal start can match; the
    // sorted folded names give them without looking at the others.
    const QString foldedMask = folded(mask);
    const auto [first, last] = listing().withFoldedPrefix(foldedMask.left(firstWildcard(foldedMask)));
    const QStringList& names = listing().names;
    std::vector<qsizetype> matches;
    for (auto it = first; it != last; ++it)
        if (matchesMask(it->first, foldedMask)) matches.push_back(it->second);
    // The folder's name order: by character codes, with case.
    std::sort(matches.begin(), matches.end(), [&](qsizetype a, qsizetype b) { return names[a] < names[b]; });
    QStringList out;
    out.reserve(qsizetype(matches.size()));
    for (const qsizetype index : matches) out.append(names[index]);
    return out;
}

bool LabFolder::leadsOutside(const QFileInfo& entry) const
{
    if (!entry.isSymLink()) return false;
    // A link that cannot be followed (its target is missing, or it loops) is
    // outside; for a loop the toolkit gives the link's own path as canonical.
    if (!entry.exists()) return true;
    const QString target = entry.canonicalFilePath();
    return target.isEmpty() || !isWithin(target, root());
}

// ---------------------------------------------------------------- single names

QString LabFilePath(const QString& value)
{
    const LabFileName found = LabFolder().Find(value);
    switch (found.status) {
    case LabFileStatus::Inside:
        return found.path;
    case LabFileStatus::Missing:
        return QStringLiteral("./") + withSlashes(value);
    case LabFileStatus::Refused:
        break;
    }
    // /dev/null is no folder, so nothing lies beneath it; the value stays one
    // component, so that no cleaning of the path can climb out of it.
    return QStringLiteral("/dev/null/") + QString(value).replace(u'/', u'\\');
}

QString LabFileDisplayName(const QString& value) { return QStringLiteral(".\\") + value; }

int OpenRegularDescriptor(const QString& path, qint64 maxSize)
{
    // A NUL would end the name early for the system, at another file.
    if (path.contains(QChar(0))) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK lets a FIFO open at once, without waiting for a writer; a
    // regular file reads the same with it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int failure = unfitness(fd, maxSize);
    if (failure == 0) return fd;
    ::close(fd);
    errno = failure;
    return -1;
}

std::unique_ptr<QFile> OpenRegularFile(const QString& path, qint64 maxSize, int* error)
{
    const int fd = OpenRegularDescriptor(path, maxSize);
    int failure = fd < 0 ? errno : 0;
    auto file = std::make_unique<QFile>(path);
    if (failure == 0 && !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure = EIO;
    }
    if (failure == 0) return file;
    if (error) *error = failure;
    return nullptr;
}

QString ResolveInFolder(const QString& folder, const QString& relativePath)
{
    const QStringList components = withSlashes(relativePath).split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty()) return QString();
    QString path = folder;
    for (const QString& component : components) {
        const bool literal = component == u"." || component == u".." || QFileInfo::exists(path + u'/' + component);
        const std::optional<QString> entry = literal ? component : matchInFolder(path, component);
        if (!entry) return QString();
        path += u'/' + *entry;
    }
    return path;
}

}  // namespace platform
