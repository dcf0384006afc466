/*
 * Loads one lab description from an ini file and answers questions about its chapters. The
 * constructor refuses a missing file, keeps the ini open in Ini, reads the three texts of the
 * Header section, and turns every other section into a chapter according to its Type key.
 * IsAccessible, SetCurrent and SelectByIdentifier all work on the chapter list built here, and
 * CurrentIndex stays -1 until one of the last two picks a chapter.
 */
#include "uLabWork.h"

#include "errors.h"
#include "labfiles.h"

#include <QFileInfo>

namespace {

// Picks the chapter class from the Type key; any other value, including DefaultText when the key
// is missing, gives null so that the section is skipped.
std::unique_ptr<TChapter> createChapter(const QString& type, const QString& section, platform::TIniFile* ini)
{
    if (type == u"Information") return std::make_unique<TInfoChapter>(section, ini);
    if (type == u"Examination") return std::make_unique<TTaskChapter>(section, ini);
    if (type == u"Experiment") return std::make_unique<TExperimentChapter>(section, ini);
    return nullptr;
}

}  // namespace

TLabWork::TLabWork(const QString& fileName)
{
    // Checked before the ini is opened, so a missing path fails here with a file-open error
    // instead of producing an empty lab.
    if (!QFileInfo(fileName).isFile())
        throw platform::EFOpenError(QStringLiteral("TLabWork.Create: File not found (\"%1\").").arg(platform::LabFileDisplayName(fileName)));

    Ini = std::make_unique<platform::TIniFile>(fileName);
    Title = Ini->ReadString(QStringLiteral("Header"), QStringLiteral("Title"), DefaultText);
    Author = Ini->ReadString(QStringLiteral("Header"), QStringLiteral("Author"), QString());
    Description = Ini->ReadString(QStringLiteral("Header"), QStringLiteral("Description"), QString());

    // Every section except Header is read in the order that SectionsWithoutHeader gives, and each
    // chapter receives the shared ini to read its own keys.
    for (const QString& section : SectionsWithoutHeader(*Ini, QStringLiteral("Header"))) {
        const QString type = Ini->ReadString(section, QStringLiteral("Type"), DefaultText);
        if (auto chapter = createChapter(type, section, Ini.get())) Chapters.Add(std::move(chapter));
    }
}

TLabWork::~TLabWork() = default;

// An index out of range counts as locked; the chapter's own identifier is never tested against its
// list.
bool TLabWork::IsAccessible(qint32 index) const
{
    if (index < 0 || index >= Chapters.Count()) return false;
    const QByteArray& required = Chapters.Items(index)->RequiredChapters;
    for (int j = 0; j < Chapters.Count(); ++j) {
        if (j == index) continue;
        const TChapter* other = Chapters.Items(j);
        // RequiredChapters holds identifiers as bytes. If chapter 3 lists identifiers 1 and 2 and
        // the chapter with identifier 2 is not yet passed, the answer is false.
        if (required.contains(char(other->Identifier)) && !other->Passed) return false;
    }
    return true;
}

TChapter* TLabWork::CurrentChapter() const
{
    return CurrentIndex < 0 ? nullptr : Chapters.Items(CurrentIndex);
}

bool TLabWork::SetCurrent(qint32 index)
{
    if (index < 0 || index >= Chapters.Count()) return false;
    CurrentIndex = index;
    return true;
}

// The loop does not stop at a match, so with duplicate identifiers the last one wins; with no
// match CurrentIndex keeps its old value and the result is false.
bool TLabWork::SelectByIdentifier(quint8 id)
{
    bool found = false;
    for (int i = 0; i < Chapters.Count(); ++i) {
        if (Chapters.Items(i)->Identifier != id) continue;
        CurrentIndex = i;
        found = true;
    }
    return found;
}
