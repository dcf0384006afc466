#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// Read-only INI file in the manner of the Windows profile API, for lab files
// written in the Windows Cyrillic code page:
// - section and key names compare without regard to case;
// - a value is the text after the first "=", blanks around it and one pair of
//   enclosing double quotes removed, and at most 2047 characters of it;
// - a present key with an empty value reads as the empty text, an absent key
//   as the caller's default;
// - the lists of section and key names pass through 16 384-byte buffers (each
//   name counts with a terminating byte); names beyond them are not seen.
// The file is read once, at the first look-up. A missing file, and a folder,
// read as empty; a file that cannot be read (a FIFO, a device, a socket, one
// above MaxFileSize, one that may not be read) raises EFOpenError at every
// look-up.
class TIniFile {
public:
    explicit TIniFile(QString fileName);
    ~TIniFile();

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Integer: optional sign and decimal digits, or an unsigned hexadecimal
    // number ("$", "x", "X", "0x", "0X"); anything else yields the default.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    // Yes/no: an integer; every value but 0 means yes.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // Real number with the user's locale decimal separator.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // The integer rule of the readers: leading blanks, an optional sign and
    // decimal digits, or an unsigned hexadecimal number; nothing after it.
    static std::optional<qint32> ParseInteger(const QString& text);

    // Section names in file order.
    QStringList ReadSections() const;
    // Key names of a section in file order.
    QStringList ReadSection(const QString& section) const;

    static constexpr int MaxValueLength = 2047;
    // Lab descriptions and schema files are a few kilobytes.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int NameListBufferSize = 16384;

private:
    struct Content;
    const Content& content() const;

    QString m_fileName;
    mutable std::unique_ptr<Content> m_content;
};

}  // namespace platform
