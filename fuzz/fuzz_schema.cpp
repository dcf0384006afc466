// Experiment chapters built from arbitrary schema files (devices of every
// class, variants with "RAND()" in their values, a start variant that may be
// missing): every variant section is loaded, no "RAND()" is left in a value,
// and every variant can be selected.

#include "errors.h"
#include "fuzz_support.h"
#include "inifile.h"
#include "uClasses.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// Set once at start-up; the folder is emptied and refilled for each input.
QString labFolder;

// The fixed description has a single chapter, "Bench", which names schema.sch, so the fuzzed bytes
// reach only the schema and any files split off after it.
const QByteArray LabDescription = "[Header]\r\nTitle=Fuzz\r\n[Bench]\r\nType=Experiment\r\nSchemaFile=schema.sch\r\n";

// Each section whose name starts with "__" counts as a variant: sections "__a", "__b" and "Dev1"
// must give two variants. Each value line must hold "=" and no "RAND()", and selecting a variant
// makes it current; an unknown name is refused and leaves the current variant as it was.
void checkVariants(TExperimentChapter& chapter)
{
    qsizetype variantSections = 0;
    for (const QString& section : chapter.SchemaIni->ReadSections())
        if (section.startsWith(QStringLiteral("__"))) ++variantSections;
    FUZZ_CHECK(chapter.Variants.Count() == variantSections, QString::number(variantSections));

    for (int i = 0; i < chapter.Variants.Count(); ++i) {
        const TSchemeVariant* variant = chapter.Variants.Items(i);
        for (const QString& line : variant->Values) {
            FUZZ_CHECK(!line.contains(QStringLiteral("RAND()")), line);
            FUZZ_CHECK(line.contains(u'='), line);
        }
        FUZZ_CHECK(chapter.SelectVariant(variant->Section), variant->Section);
        FUZZ_CHECK(chapter.CurrentVariant == variant->Section, variant->Section);
    }
    const QString current = chapter.CurrentVariant;
    FUZZ_CHECK(!chapter.SelectVariant(QStringLiteral("no such variant")) && chapter.CurrentVariant == current, current);
}

void checkDevices(TExperimentChapter& chapter)
{
    for (int i = 0; i < chapter.Devices.Count(); ++i) {
        const TSchemaDevice* device = chapter.Devices.Items(i);
        // Devices must never come from variant sections, and each one must be found again by its
        // section.
        FUZZ_CHECK(!device->Section.startsWith(QStringLiteral("__")), device->Section);
        FUZZ_CHECK(chapter.Devices.FindBySection(device->Section) != nullptr, device->Section);
    }
    // Recalculate has no check of its own; it is called so that a crash in it stops the run.
    chapter.Recalculate();
}

void checkReplaceRandom(const QString& text)
{
    const QString replaced = ReplaceRandom(text);
    FUZZ_CHECK(!replaced.contains(QStringLiteral("RAND()")), text);
    // Text without "RAND()" must come back unchanged.
    if (!text.contains(QStringLiteral("RAND()"))) FUZZ_CHECK(replaced == text, text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    labFolder = fuzzing::EnterFreshFolder(QStringLiteral("lab"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reseeding for each input makes the "RAND()" replacements the same every time an input is
    // run.
    fuzzing::QuietLab();
    fuzzing::FreshFolder(QStringLiteral("lab"));
    fuzzing::WriteFile(labFolder + QStringLiteral("/labwork.lbw"), LabDescription);
    const QByteArrayView input(data, qsizetype(size));
    fuzzing::WriteFiles(labFolder, fuzzing::SplitFiles(input, QStringLiteral("schema.sch")));
    platform::TIniFile ini(labFolder + QStringLiteral("/labwork.lbw"));
    // On the fixed description this yields "Bench" alone; the cap of four chapters only bounds the
    // work.
    for (const QString& section : SectionsWithoutHeader(ini, QStringLiteral("Header")).mid(0, 4)) {
        std::unique_ptr<TExperimentChapter> chapter;
        try {
            // A schema that the readers refuse throws here, and that section is skipped.
            chapter = std::make_unique<TExperimentChapter>(section, &ini);
        } catch (const platform::Exception&) {  // a schema file that the readers refuse
            continue;
        }
        checkVariants(*chapter);
        checkDevices(*chapter);
    }
    // The first 4096 bytes also go to ReplaceRandom directly, whatever files they split into.
    checkReplaceRandom(QString::fromUtf8(input.first(std::min<qsizetype>(input.size(), 4096))));
    return 0;
}
