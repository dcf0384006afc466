#include "uClasses.h"

#include "labfiles.h"

const QString DefaultText = QStringLiteral("* Error reading chapter *");

// ---------------------------------------------------------------- chapters

namespace {

// The prerequisite list: comma-separated identifiers, each kept as one byte
// (its low 8 bits); empty pieces and pieces that are no number are dropped.
QByteArray readRequiredChapters(platform::TIniFile* ini, const QString& section)
{
    QByteArray list;
    const QStringList pieces = ini->ReadString(section, QStringLiteral("RequiredChapters"), QString()).split(u',');
    for (const QString& piece : pieces) {
        if (const auto id = platform::TIniFile::ParseInteger(piece)) list.append(char(quint8(*id)));
    }
    return list;
}

}  // namespace

TChapter::TChapter(const QString& section, platform::TIniFile* ini)
    : Section(section),
      Ini(ini),
      Title(ini->ReadString(section, QStringLiteral("Title"), DefaultText)),
      Identifier(quint8(ini->ReadInteger(section, QStringLiteral("Identifier"), 0))),
      RequiredChapters(readRequiredChapters(ini, section))
{
}

TChapter::~TChapter() = default;

TInfoChapter::TInfoChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini), Document(ini->ReadString(section, QStringLiteral("Document"), QString()))
{
}

TTaskChapter::TTaskChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini),
      Questions(ini->ReadInteger(section, QStringLiteral("Questions"), 0)),
      Heading(ini->ReadString(section, QStringLiteral("Heading"), DefaultText)),
      Attempts(ini->ReadInteger(section, QStringLiteral("Attempts"), -1)),
      MessageStyle(ini->ReadInteger(section, QStringLiteral("MessageStyle"), 0))
{
}

TTaskChapter::~TTaskChapter() = default;

TExperimentChapter::TExperimentChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini)
{
    const QString schemaFile = ini->ReadString(section, QStringLiteral("SchemaFile"), DefaultText);
    LinkedChapter = quint8(ini->ReadInteger(section, QStringLiteral("LinkedChapter"), 0));
    SchemaIni = std::make_unique<platform::TIniFile>(platform::LabFilePath(schemaFile));
}

TExperimentChapter::~TExperimentChapter() = default;
