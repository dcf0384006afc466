#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Files that a lab names are addressed as ".\" + value against the current
// directory. Lab packages are authored on Windows, so "\" separates folders
// and, when no entry has the exact name, each component is matched without
// regard to case (the unique match wins; an exact match always wins).

// The path to open for a value from a lab file: the existing entry that the
// rule finds, or else the literal path (which then addresses nothing).
QString LabFilePath(const QString& value);

// The name of a lab file as the messages show it: ".\" followed by the value.
QString LabFileDisplayName(const QString& value);

// Names of the entries of the current directory (files and folders of every
// attribute) that match a wildcard mask without regard to case; "*" stands
// for any run of characters and "?" for one.
QStringList FindLabFiles(const QString& mask);

// The same look-up for a relative path inside a given folder, for the
// references inside lab pages; empty when nothing matches.
QString ResolveInFolder(const QString& folder, const QString& relativePath);

}  // namespace platform
