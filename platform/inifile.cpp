/*
 * Parses an INI file into sections and entries at the first lookup and answers every later read
 * from that cache. content() reads the bytes through readIniFile, splits them with TextLines, and
 * builds a case-folded key index per section plus a section index for the file. Names and values
 * stay as code-page bytes and are decoded with DecodeWin1251 only when returned. The integer, bool
 * and float readers go through ReadString with an empty default and fall back to the caller's
 * default when parsing fails. Name lists are cut to what fits NameListBufferSize.
 */
#include "inifile.h"

#include "codepage.h"
#include "conversions.h"
#include "errors.h"
#include "labfiles.h"
#include "textlines.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>

namespace platform {

namespace {

struct Entry {
    QByteArray key;    // as written, in the file's code page
    QByteArray value;  // already trimmed, unquoted and cut
};

// Every entry stays in entries, duplicates included, so ReadSection lists them all, while the
// index points ReadString at the first of each name.
struct Section {
    QByteArray name;
    QList<Entry> entries;
    QHash<QString, int> index;  // folded key name -> first entry
};

// Decoding comes before folding, so Cyrillic letters fold too; this matches ReadString, which
// folds the caller's QString key.
QString fold(const QByteArray& name) { return DecodeWin1251(name).toCaseFolded(); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs count as blanks here.
QByteArray trimmed(const QByteArray& s)
{
    int b = 0, e = int(s.size());
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

QByteArray valueOf(const QByteArray& raw)
{
    QByteArray v = trimmed(raw);
    // Only one enclosing pair is removed: a lone '"' stays, and '""' becomes empty.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.mid(1, v.size() - 2);
    if (v.size() > TIniFile::MaxValueLength) v.truncate(TIniFile::MaxValueLength);
    return v;
}

// Names in order, as far as they fit a buffer of the given size together with
// their terminators and the list's final terminator.
QStringList fittingNames(const QList<QByteArray>& names)
{
    QStringList out;
    // Starts at 1 for the final terminator. With 10-byte names, each taking 11, 1 + 11k must stay
    // within 16384, so 1489 names fit.
    qsizetype used = 1;
    for (const QByteArray& name : names) {
        used += name.size() + 1;
        if (used > TIniFile::NameListBufferSize) break;
        out.append(DecodeWin1251(name));
    }
    return out;
}

// The bytes of the file; empty for a missing file and for a folder (the
// profile API finds no file there either).
QByteArray readIniFile(const QString& fileName)
{
    int error = 0;
    const std::unique_ptr<QFile> file = OpenRegularFile(fileName, TIniFile::MaxFileSize, &error);
    if (file) return file->readAll();
    // Only these errors read as an empty file; any other failure, such as a FIFO or a file that is
    // too big, throws.
    if (error == ENOENT || error == ENOTDIR || error == EISDIR) return QByteArray();
    throw EFOpenError(QStringLiteral("Cannot open file ") + fileName);
}

}  // namespace

struct TIniFile::Content {
    QList<Section> sections;
    QHash<QString, int> index;  // folded section name -> first section

    const Section* find(const QString& name) const
    {
        const auto it = index.constFind(name.toCaseFolded());
        // The pointer stays valid while the cached content lives, which is until the TIniFile is
        // destroyed.
        return it == index.constEnd() ? nullptr : &sections[*it];
    }
};

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

const TIniFile::Content& TIniFile::content() const
{
    if (m_content) return *m_content;
    // When this throws, m_content stays empty, so the next lookup tries the file again.
    const QByteArray bytes = readIniFile(m_fileName);
    auto content = std::make_unique<Content>();

    Section* current = nullptr;
    TextLines lines(bytes);
    for (QByteArrayView rawLine; lines.Next(rawLine);) {
        const QByteArray line = trimmed(rawLine.toByteArray());
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            Section section;
            // A missing ']' takes the rest of the line, so "[Main" names "Main"; for "[Main]x",
            // close is 5, mid(1, 4) gives "Main", and text after ']' is dropped.
            section.name = trimmed(line.mid(1, close < 0 ? -1 : close - 1));
            content->sections.append(section);
            current = &content->sections.last();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before the first section and lines without '=' are skipped.
        if (!current || eq < 0) continue;
        // Only the first '=' splits the line, so the value may itself contain '='.
        Entry entry{trimmed(line.left(eq)), valueOf(line.mid(eq + 1))};
        if (entry.key.isEmpty()) continue;
        const QString folded = fold(entry.key);
        // Only the first entry of a key name is indexed, so later duplicates are never read.
        if (!current->index.contains(folded)) current->index.insert(folded, int(current->entries.size()));
        current->entries.append(entry);
    }
    // The first section of a name is the one whose keys are read.
    for (int i = int(content->sections.size()) - 1; i >= 0; --i)
        content->index.insert(fold(content->sections[i].name), i);
    // When two sections share a name, ReadSections lists both, but keys of the later one are
    // unreachable.
    m_content = std::move(content);
    return *m_content;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Section* s = content().find(section);
    if (!s) return defaultValue;
    const auto it = s->index.constFind(key.toCaseFolded());
    if (it == s->index.constEnd()) return defaultValue;
    // A present key with an empty value returns the empty text, not the default.
    return DecodeWin1251(s->entries[*it].value);
}

std::optional<qint32> TIniFile::ParseInteger(const QString& text)
{
    // Removes only leading spaces; a leading tab stays and reaches the strict parser.
    const QString s = QString(text).remove(QRegularExpression(QStringLiteral("^ +")));
    // Hexadecimal numbers take no sign here.
    const bool signedHex = s.size() > 1 && (s[0] == u'+' || s[0] == u'-') &&
                           (s[1] == u'$' || s[1] == u'x' || s[1] == u'X' ||
                            (s[1] == u'0' && s.size() > 2 && (s[2] == u'x' || s[2] == u'X')));
    // For example, "-$10" and "+0x1F" yield no value, so the reader's default applies.
    if (signedHex) return std::nullopt;
    return StrToIntStrict(s);
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    // An absent key gives the empty text here, which goes through the same parse as any other
    // value.
    return ParseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default is passed as 1 or 0; a value of "2" reads as true, and an unparsable "yes" gives
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    return StrToFloatLocale(ReadString(section, key, QString())).value_or(defaultValue);
}

QStringList TIniFile::ReadSections() const
{
    QList<QByteArray> names;
    for (const Section& s : content().sections) names.append(s.name);
    return fittingNames(names);
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    const Section* s = content().find(section);
    // An unknown section gives an empty list.
    if (!s) return {};
    QList<QByteArray> names;
    for (const Entry& e : s->entries) names.append(e.key);
    // Duplicate keys appear once for each time they are written.
    return fittingNames(names);
}

}  // namespace platform
