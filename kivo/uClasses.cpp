#include "uClasses.h"

#include "boxes.h"
#include "codepage.h"
#include "conversions.h"
#include "labfiles.h"
#include "random.h"
#include "textlines.h"
#include "uLocalization.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <memory>

const QString DefaultText = QStringLiteral("* Error reading chapter *");

// ---------------------------------------------------------------- lab files

namespace {

constexpr char CrLf[] = "\r\n";

[[noreturn]] void raiseOpenError(const QString& shownName)
{
    throw platform::EFOpenError(QStringLiteral("Cannot open file ") + shownName);
}

// Opens a document or question file that the lab names for reading: a
// regular file of at most maxSize bytes (a folder, a device, a pipe and a
// bigger file cannot be opened); shownName is the name that the error message
// gives.
std::unique_ptr<QFile> openPageFile(const QString& path, const QString& shownName, qint64 maxSize = MaxPageFileSize)
{
    std::unique_ptr<QFile> file = platform::OpenRegularFile(path, maxSize);
    if (!file) raiseOpenError(shownName);
    return file;
}

// What the page text of a file's bytes may take beyond them: line breaks
// that become CR LF.
qsizetype pageRoomFor(qint64 fileSize) { return qsizetype(fileSize + fileSize / 8 + 512); }

// Variant value names compare without regard to letter case under the user's
// locale.
QString caseless(const QString& text) { return QLocale().toLower(text); }

// The read form with its label in the character set that the view reads the
// page in; the document's first piece holds the head that tells.
QByteArray readFormFor(QByteArrayView head)
{
    return platform::ReadsAsUtf8(head) ? LoadResText(resInfoReadForm).toUtf8() : LoadResTextAnsi(resInfoReadForm);
}

// The page of an information document: its text up to the first NUL byte
// with every line break as CR LF and a break after the last line, and the read
// form before the first lower-case "</body>" (or at the start, after a
// byte-order mark). Read piece by piece straight into the page, so that a big
// document is copied once and held once.
QByteArray infoPage(QFile& document)
{
    constexpr qsizetype PieceSize = 1 << 20;
    constexpr QByteArrayView BodyEnd = "</body>";
    QByteArray piece(PieceSize, Qt::Uninitialized);
    QByteArray page;
    page.reserve(pageRoomFor(document.size()));
    platform::CrLfWriter writer(page);

    QByteArray form;
    qsizetype formAt = -1;     // where the form went
    qsizetype searchFrom = 0;  // where "</body>" may start in what is new
    for (bool first = true;; first = false) {
        const qint64 read = document.read(piece.data(), PieceSize);
        const QByteArrayView bytes(piece.constData(), std::max<qint64>(read, 0));
        const qsizetype nul = bytes.indexOf('\0');
        const QByteArrayView text = nul >= 0 ? bytes.first(nul) : bytes;
        if (first) form = readFormFor(text);
        writer.Append(text);
        if (formAt < 0) {
            // No line break stands inside the tag, so its first occurrence in
            // the page is its first occurrence in the document.
            if (const qsizetype bodyEnd = page.indexOf(BodyEnd, searchFrom); bodyEnd >= 0) {
                page.insert(bodyEnd, form);
                formAt = bodyEnd;
            }
            searchFrom = std::max<qsizetype>(0, page.size() - (BodyEnd.size() - 1));
        }
        if (read < PieceSize || nul >= 0) break;
    }
    writer.EndLastLine();
    if (formAt < 0) page.insert(platform::StartsWithUtf8Bom(page) ? 3 : 0, form);
    return page;
}

[[noreturn]] void raiseListIndex(qsizetype index)
{
    throw platform::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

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

QStringList SectionsWithoutHeader(const platform::TIniFile& ini, const QString& header)
{
    QStringList sections = ini.ReadSections();
    const auto first = std::find_if(sections.begin(), sections.end(), [&](const QString& section) {
        return section.compare(header, Qt::CaseInsensitive) == 0;
    });
    if (first != sections.end()) sections.erase(first);
    return sections;
}

// ---------------------------------------------------------------- chapters

TChapter::TChapter(const QString& section, platform::TIniFile* ini)
    : Section(section),
      Ini(ini),
      Title(ini->ReadString(section, QStringLiteral("Title"), DefaultText)),
      Identifier(quint8(ini->ReadInteger(section, QStringLiteral("Identifier"), 0))),
      RequiredChapters(readRequiredChapters(ini, section))
{
}

TChapter::~TChapter() = default;

// ---------------------------------------------------------------- information

TInfoChapter::TInfoChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini), Document(ini->ReadString(section, QStringLiteral("Document"), QString()))
{
}

void TInfoChapter::GetHTML(QByteArray& html)
{
    html.clear();
    const auto document = openPageFile(platform::LabFilePath(Document), platform::LabFileDisplayName(Document));
    html = infoPage(*document);
}

qint32 TInfoChapter::Check(const QStringList&) { return 0; }

// ---------------------------------------------------------------- quiz

namespace {

struct QuestionFile {
    platform::LabFileName file;
    QString shownName;
    bool isRangeFile = false;
};

QString questionFileName(const QString& form, quint8 chapterId, qint32 question)
{
    return platform::Format(form, {qint64(chapterId), qint64(question)});
}

// The file of question q in the lab folder: its range file when there is
// one, else one of its variant files picked at random (a list index error
// when there is none). A file that leads out of the folder cannot be opened.
QuestionFile chooseQuestionFile(const platform::LabFolder& folder, quint8 chapterId, qint32 question)
{
    const QString rangeName = questionFileName(QStringLiteral("c%3.3d.q%3.3d.range.q"), chapterId, question);
    const platform::LabFileName range = folder.Find(rangeName);
    if (range.status == platform::LabFileStatus::Refused) raiseOpenError(rangeName);
    if (range.status == platform::LabFileStatus::Inside && !range.isFolder) return {range, rangeName, true};

    const QString mask = questionFileName(QStringLiteral("c%3.3d.q%3.3d.v*.q"), chapterId, question);
    const QStringList variants = folder.Matching(mask);
    const qint32 pick = platform::LabRandom().Random(qint32(variants.size()));
    if (pick >= variants.size()) raiseListIndex(pick);
    return {folder.Listed(variants[pick]), variants[pick], false};
}

// Appends lines to the page, each followed by CR LF, up to the next separator
// line, which is read past; asking past the last line is the list index
// error with the number of lines.
void appendUpToSeparator(platform::FileLines& lines, const QByteArray& separator, QByteArray* page)
{
    for (QByteArrayView line;;) {
        if (!lines.Next(line)) raiseListIndex(lines.Count());
        if (line == separator) return;
        if (page) page->append(line).append(CrLf);
    }
}

// Appends the question's page fragment and "<hr>" to the page and its
// right-answer lines to the answers. A range file's first block (name=value
// lines that nothing reads) is passed over. filesRead counts the bytes of the
// page's question files so far: the file that would take them past
// MaxPageFileSize cannot be opened.
void appendQuestion(QByteArray& page, TAnswerList& answers, const QuestionFile& source, const QByteArray& separator,
                    qint64& filesRead)
{
    const auto file = openPageFile(source.file.path, source.shownName, MaxPageFileSize - filesRead);
    filesRead += file->size();
    platform::ReserveRoom(page, pageRoomFor(file->size()));
    // The file's right-answer lines with their ends take no more than the file.
    answers.Reserve(file->size());
    platform::FileLines lines(*file);
    if (source.isRangeFile) appendUpToSeparator(lines, separator, nullptr);
    appendUpToSeparator(lines, separator, &page);
    page.append("<hr>");
    for (QByteArrayView line; lines.Next(line);) answers.Append(line);
}

}  // namespace

TTaskChapter::TTaskChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini),
      Questions(ini->ReadInteger(section, QStringLiteral("Questions"), 0)),
      Heading(ini->ReadString(section, QStringLiteral("Heading"), DefaultText)),
      Attempts(ini->ReadInteger(section, QStringLiteral("Attempts"), -1)),
      MessageStyle(ini->ReadInteger(section, QStringLiteral("MessageStyle"), 0))
{
}

TTaskChapter::~TTaskChapter() = default;

void TTaskChapter::GetHTML(QByteArray& html)
{
    html.clear();
    CorrectAnswers.Clear();
    QByteArray page =
        platform::EncodeWin1251(platform::Format(LoadResText(resQuizPageHead), {Heading, qint64(Attempt) + 1}));
    // One listing of the lab folder serves every question of this build.
    const platform::LabFolder folder;
    const QByteArray separator = LoadResTextAnsi(resQuestionSeparator);
    qint64 filesRead = 0;
    for (qint32 question = 1; question <= Questions; ++question)
        appendQuestion(page, CorrectAnswers, chooseQuestionFile(folder, Identifier, question), separator, filesRead);
    page.append(LoadResTextAnsi(resQuizPageTail));
    html = std::move(page);
}

qint32 TTaskChapter::Check(const QStringList& answers)
{
    ++Attempt;
    RightCount = CorrectAnswers.CountRight(answers);
    return RightCount;
}

// ---------------------------------------------------------------- devices

TSchemaDevice::TSchemaDevice(platform::TIniFile* ini, const QString& section)
    : Section(section),
      Title(ini->ReadString(section, QStringLiteral("Title"), DefaultText)),
      Unit(ini->ReadString(section, QStringLiteral("Unit"), QString())),
      Left(ini->ReadInteger(section, QStringLiteral("Left"), 0)),
      Top(ini->ReadInteger(section, QStringLiteral("Top"), 0)),
      Width(ini->ReadInteger(section, QStringLiteral("Width"), 100)),
      Height(ini->ReadInteger(section, QStringLiteral("Height"), 100))
{
}

TSchemaDevice::~TSchemaDevice() = default;

TMeasurementDevice::TMeasurementDevice(platform::TIniFile* ini, const QString& section) : TSchemaDevice(ini, section)
{
}

TPassiveDevice::TPassiveDevice(platform::TIniFile* ini, const QString& section) : TSchemaDevice(ini, section)
{
    Ajustable = ini->ReadBool(section, QStringLiteral("Ajustable"), false);
    Identifier = ini->ReadString(section, QStringLiteral("Identifier"), DefaultText);
    Value = ini->ReadFloat(section, QStringLiteral("Value"), 0);
    DefaultValue = Value;
    if (Ajustable) {
        Max = ini->ReadFloat(section, QStringLiteral("Max"), 0);
        Min = ini->ReadFloat(section, QStringLiteral("Min"), 0);
    }
}

TAreaDevice::TAreaDevice(platform::TIniFile* ini, const QString& section)
    : TSchemaDevice(ini, section), Hint(ini->ReadString(section, QStringLiteral("Hint"), QString()))
{
}

// ---------------------------------------------------------------- variants

QString ReplaceRandom(const QString& text)
{
    static const QString token = QStringLiteral("RAND()");
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, copied)) {
        result.append(QStringView(text).mid(copied, at - copied));
        result.append(platform::FloatToText15(platform::LabRandom().Random()));
        copied = at + token.size();
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

TSchemeVariant::TSchemeVariant(platform::TIniFile* ini, const QString& section)
    : Title(ini->ReadString(section, QStringLiteral("Title"), DefaultText)),
      ImageFile(ini->ReadString(section, QStringLiteral("ImageFile"), DefaultText)),
      Section(section)
{
    for (const QString& key : ini->ReadSection(section)) {
        if (key == u"Title" || key == u"ImageFile") continue;
        Values.append(ReplaceRandom(key + u'=' + ini->ReadString(section, key, DefaultText)));
    }
}

void TVariantList::Load(platform::TIniFile* ini)
{
    for (const QString& section : ini->ReadSections())
        if (section.startsWith(QStringLiteral("__"))) Add(std::make_unique<TSchemeVariant>(ini, section));
}

// ---------------------------------------------------------------- experiment

namespace {

const QString SchemaHeader = QStringLiteral("SchemaHeader");

// The device that a schema section describes, or none for another class.
std::unique_ptr<TSchemaDevice> createDevice(platform::TIniFile* ini, const QString& section)
{
    const QString deviceClass = ini->ReadString(section, QStringLiteral("Class"), QString());
    if (deviceClass == u"Measurement") return std::make_unique<TMeasurementDevice>(ini, section);
    if (deviceClass == u"Passive") return std::make_unique<TPassiveDevice>(ini, section);
    if (deviceClass == u"Area") return std::make_unique<TAreaDevice>(ini, section);
    return nullptr;
}

// Every section but the first header and the variants is a device candidate.
void loadDevices(TDeviceList& devices, platform::TIniFile* ini)
{
    for (const QString& section : SectionsWithoutHeader(*ini, SchemaHeader)) {
        if (section.startsWith(QStringLiteral("__"))) continue;
        if (auto device = createDevice(ini, section)) devices.Add(std::move(device));
    }
}

// A variant's name=value lines by name without regard to case; the first of
// two names that differ only in case gives the value for both.
QHash<QString, QString> firstValuesByName(const QStringList& lines)
{
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const QString name = caseless(line.left(equals));
        if (!values.contains(name)) values.insert(name, line.mid(equals + 1));
    }
    return values;
}

}  // namespace

TExperimentChapter::TExperimentChapter(const QString& section, platform::TIniFile* ini)
    : TChapter(section, ini)
{
    const QString schemaFile = ini->ReadString(section, QStringLiteral("SchemaFile"), DefaultText);
    LinkedChapter = quint8(ini->ReadInteger(section, QStringLiteral("LinkedChapter"), 0));
    SchemaIni = std::make_unique<platform::TIniFile>(platform::LabFilePath(schemaFile));

    ImageFile = SchemaIni->ReadString(SchemaHeader, QStringLiteral("ImageFile"), DefaultText);
    SchemaTitle = SchemaIni->ReadString(SchemaHeader, QStringLiteral("Title"), DefaultText);
    StartFrom = SchemaIni->ReadString(SchemaHeader, QStringLiteral("StartFrom"), DefaultText);
    Variants.Load(SchemaIni.get());
    loadDevices(Devices, SchemaIni.get());

    const bool namesStartVariant = !StartFrom.isEmpty() && StartFrom != DefaultText;
    if (namesStartVariant && !SelectVariant(StartFrom)) platform::ShowMessage(QStringLiteral("Activation error!"));
}

TExperimentChapter::~TExperimentChapter() = default;

void TExperimentChapter::GetHTML(QByteArray& html) { html.clear(); }

qint32 TExperimentChapter::Check(const QStringList&) { return -1; }

bool TExperimentChapter::SelectVariant(const QString& name)
{
    const TSchemeVariant* variant = Variants.FindBySection(name);
    if (!variant) return false;
    ImageFile = variant->ImageFile;
    const QHash<QString, QString> values = firstValuesByName(variant->Values);
    for (const QString& line : variant->Values) {
        const QString deviceName = line.left(line.indexOf(u'='));
        if (auto* meter = dynamic_cast<TMeasurementDevice*>(Devices.FindBySection(deviceName)))
            meter->ValueText = values.value(caseless(deviceName));
    }
    CurrentVariant = name;
    return true;
}

// The schema file carries no rule that ties the passive values to the
// readouts, so there is nothing to derive; the workbench calls this after
// every change as the place for such a computation.
void TExperimentChapter::Recalculate() {}
