#include "labfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// A name as letter case does not matter to it: every character in its simple
// case folding, which is also what case-insensitive comparison uses.
QString folded(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) out.append(QChar(QChar::highSurrogate(f))).append(QChar(QChar::lowSurrogate(f)));
        else out.append(QChar(char16_t(f)));
    }
    return out;
}

// The only entry among the names that equals the component without regard
// to case; none when there is none or more than one.
template <class Names>
std::optional<QString> uniqueCaselessMatch(const Names& names, const QString& component)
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
qsizetype firstWildcard(const QString& mask)
{
    const auto at = std::find_if(mask.begin(), mask.end(), [](QChar c) { return QStringView(u"*?[\\").contains(c); });
    return at - mask.begin();
}

// "C:\x" and "c:x" name a drive on Windows.
bool isDriveName(const QString& name) { return name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128; }

bool isWithin(const QString& path, const QString& root)
{
    if (root.isEmpty()) return false;
    if (root == u"/") return true;
    return path == root || (path.startsWith(root) && path[root.size()] == u'/');
}

// The literal, Windows-free form of a name: "/" for every "\".
QString withSlashes(const QString& value) { return QString(value).replace(u'\\', u'/'); }

}  // namespace

// ---------------------------------------------------------------- LabFolder

struct LabFolder::Listing {
    QStringList names;                                   // the folder's own order: by name, with case
    std::vector<std::pair<QString, qsizetype>> byFolded;  // folded name and its index in names, sorted

    explicit Listing(const QString& folder) : names(QDir(folder).entryList(EveryEntry, QDir::Name))
    {
        byFolded.reserve(size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) byFolded.emplace_back(folded(names[i]), i);
        std::sort(byFolded.begin(), byFolded.end());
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

std::optional<QString> LabFolder::matchTopLevel(const QString& component) const
{
    const QString key = folded(component);
    const auto [first, last] = listing().withFoldedPrefix(key);
    std::vector<QString> sameLength;
    for (auto it = first; it != last && it->first.size() == key.size(); ++it) sameLength.push_back(listing().names[it->second]);
    return uniqueCaselessMatch(sameLength, component);
}

LabFileName LabFolder::Find(const QString& value) const
{
    const QString name = withSlashes(value);
    if (name.startsWith(u'/') || isDriveName(name) || name.contains(QChar(0))) return {LabFileStatus::Refused, {}};
    const QStringList components = name.split(u'/', Qt::SkipEmptyParts);
    if (components.contains(QStringLiteral(".."))) return {LabFileStatus::Refused, {}};

    QString path = m_path;
    bool atTop = true;
    for (const QString& component : components) {
        if (component == u".") continue;
        QFileInfo entry(path + u'/' + component);
        if (!entryExists(entry)) {
            const std::optional<QString> match = atTop ? matchTopLevel(component) : matchInFolder(path, component);
            if (!match) return {LabFileStatus::Missing, {}};
            entry = QFileInfo(path + u'/' + *match);
        }
        if (LeadsOutside(entry)) return {LabFileStatus::Refused, {}};
        path = entry.filePath();
        atTop = false;
    }
    return {LabFileStatus::Inside, atTop ? path + u'/' : path};
}

QStringList LabFolder::Matching(const QString& mask) const
{
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    // Only names that begin with the mask's literal start can match; the
    // sorted folded names give them without looking at the others.
    const auto [first, last] = listing().withFoldedPrefix(folded(mask.left(firstWildcard(mask))));
    std::vector<qsizetype> matches;
    for (auto it = first; it != last; ++it)
        if (pattern.match(listing().names[it->second]).hasMatch()) matches.push_back(it->second);
    std::sort(matches.begin(), matches.end());
    QStringList out;
    out.reserve(qsizetype(matches.size()));
    for (const qsizetype index : matches) out.append(listing().names[index]);
    return out;
}

bool LabFolder::LeadsOutside(const QFileInfo& entry) const
{
    if (!entry.isSymLink()) return false;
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
