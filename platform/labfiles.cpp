#include "labfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

// The entry of a folder that a name component stands for: the exact name
// when it exists, else the only entry that matches without regard to case.
QString matchComponent(const QString& folder, const QString& component)
{
    if (component == u"." || component == u".." || QFileInfo::exists(folder + u'/' + component))
        return component;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString found;
    for (const QString& entry : entries) {
        if (entry.compare(component, Qt::CaseInsensitive) != 0) continue;
        if (!found.isNull()) return QString();  // ambiguous
        found = entry;
    }
    return found;
}

}  // namespace

QString ResolveInFolder(const QString& folder, const QString& relativePath)
{
    const QStringList components = QString(relativePath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty()) return QString();
    QString path = folder;
    for (const QString& component : components) {
        const QString entry = matchComponent(path, component);
        if (entry.isEmpty()) return QString();
        path += u'/' + entry;
    }
    return path;
}

QString LabFilePath(const QString& value)
{
    const QString literal = QStringLiteral("./") + QString(value).replace(u'\\', u'/');
    if (QFileInfo::exists(literal)) return literal;
    const QString found = ResolveInFolder(QStringLiteral("."), value);
    return found.isEmpty() ? literal : found;
}

QString LabFileDisplayName(const QString& value) { return QStringLiteral(".\\") + value; }

QStringList FindLabFiles(const QString& mask)
{
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QStringList entries =
        QDir(QStringLiteral(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    for (const QString& entry : entries)
        if (pattern.match(entry).hasMatch()) out.append(entry);
    return out;
}

}  // namespace platform
