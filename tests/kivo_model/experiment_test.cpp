/*
 * Tests the experiment chapter. The fixture writes a lab description whose one section names a
 * schema file, writes the schema into a temporary folder made current, and builds the chapter from
 * the parsed description. Schema sections become devices by their Class value, the "__" sections
 * become variants, and SchemaHeader gives the title, image and start variant. Selecting a variant
 * sets the image and hands its values to measurement devices only. RAND() values are drawn once at
 * load, so the shared random source is seeded before each test. Message boxes are recorded so
 * tests can check which loads raise one.
 */
#include "uClasses.h"

#include "boxes.h"
#include "inifile.h"
#include "random.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::LocaleGuard;
using testing_support::TempDir;

namespace {

class ExperimentTest : public ::testing::Test {
protected:
    // Fixes the random draws behind RAND() so that expected texts repeat from run to run.
    ExperimentTest() { platform::LabRandom().Seed(11); }

    // An experiment chapter whose section names the schema file as given, with
    // the schema written beside it under its own name.
    std::unique_ptr<TExperimentChapter> experiment(const QString& schemaText, const QString& schemaKey = "schema.ini",
                                                   const QString& schemaFile = "schema.ini")
    {
        // The schema is written under schemaFile while the description names schemaKey, so tests
        // can make the two differ and check lookup by case, by backslashes, or of a missing or
        // outside file.
        dir.writeAnsi(schemaFile, schemaText);
        dir.writeAnsi(QStringLiteral("labwork.lbw"),
                      QStringLiteral("[Lab]\nType=Experiment\nTitle=Стенд\nLinkedChapter=258\nSchemaFile=") + schemaKey +
                          u'\n');
        // Held in the fixture so the pointer handed to the chapter stays valid after this call
        // returns; each call replaces the previous one.
        ini = std::make_unique<platform::TIniFile>(dir.file(QStringLiteral("labwork.lbw")));
        return std::make_unique<TExperimentChapter>(QStringLiteral("Lab"), ini.get());
    }

    TempDir dir;
    // Declared after dir, so the folder exists before it is made current, and destroyed before
    // dir, since members go in reverse order of declaration.
    CurrentDir here{dir.path()};
    BoxRecorder boxes;
    std::unique_ptr<platform::TIniFile> ini;
};

// Shows one device of each class, plus a lower-case class name, an unknown class and a section
// with no Class, none of which yields a device. It also has two variants. Tests rely on exactly
// four devices, Meter, Laser, Fixed and Fibre, in that order.
const QString Bench = QStringLiteral(
    "[SchemaHeader]\nImageFile=scheme.bmp\nTitle=Исследование лазера\n"
    "[Meter]\nClass=Measurement\nTitle=Ваттметр\nLeft=10\nTop=20\nWidth=80\nHeight=30\nUnit=мВт\n"
    "[Laser]\nClass=Passive\nTitle=Ток накачки\nAjustable=1\nIdentifier=I1\nValue=12,5\nMin=1\nMax=5\nUnit=мА\n"
    "[Fixed]\nClass=Passive\nAjustable=0\nValue=1.5\nMin=1\nMax=5\n"
    "[Fibre]\nClass=Area\nHint=Волокно|одномодовое\n"
    "[Lower]\nClass=measurement\n"
    "[Unknown]\nClass=Lamp\n"
    "[NoClass]\nTitle=x\n"
    "[__v1]\nClass=Measurement\nTitle=Вариант 1\nImageFile=v1.bmp\nMeter=RAND()\nLaser=99\nFibre=x\nNobody=1\n"
    "[__v2]\nTitle=Вариант 2\nImageFile=v2.bmp\nMeter=7 мВт\n");

TEST_F(ExperimentTest, DevicesFromTheirSectionsInFileOrder)
{
    // Under this locale's decimal comma "12,5" converts while "1.5" does not.
    LocaleGuard russian(QStringLiteral("ru_RU"));
    const auto lab = experiment(Bench);
    // Lower, Unknown, NoClass and the two "__" sections give no device, which leaves four.
    ASSERT_EQ(lab->Devices.Count(), 4);

    auto* meter = dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(0));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Section, QStringLiteral("Meter"));
    EXPECT_EQ(meter->Title, QStringLiteral("Ваттметр"));
    EXPECT_EQ(meter->Unit, QStringLiteral("мВт"));
    EXPECT_EQ((std::vector<int>{meter->Left, meter->Top, meter->Width, meter->Height}), (std::vector<int>{10, 20, 80, 30}));
    // A measurement device has no value text until a variant is selected.
    EXPECT_EQ(meter->Value, 0);
    EXPECT_TRUE(meter->ValueText.isEmpty());

    auto* laser = dynamic_cast<TPassiveDevice*>(lab->Devices.Items(1));
    ASSERT_NE(laser, nullptr);
    EXPECT_TRUE(laser->Ajustable);
    EXPECT_EQ(laser->Identifier, QStringLiteral("I1"));
    EXPECT_EQ(laser->Value, 12.5);  // outside its bounds, and kept so
    EXPECT_EQ(laser->DefaultValue, 12.5);
    EXPECT_EQ(laser->Min, 1);
    EXPECT_EQ(laser->Max, 5);

    auto* fixed = dynamic_cast<TPassiveDevice*>(lab->Devices.Items(2));
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(fixed->Ajustable);
    EXPECT_EQ(fixed->Value, 0);  // a point under a comma locale does not convert
    // The test expects the bounds of a device with Ajustable=0 to stay 0, though its section gives
    // 1 and 5.
    EXPECT_EQ(fixed->Min, 0);
    EXPECT_EQ(fixed->Max, 0);
    EXPECT_EQ(fixed->Identifier, DefaultText);
    EXPECT_EQ(fixed->Title, DefaultText);
    // With no geometry keys a device sits at 0,0 with size 100 by 100.
    EXPECT_EQ((std::vector<int>{fixed->Left, fixed->Top, fixed->Width, fixed->Height}), (std::vector<int>{0, 0, 100, 100}));
    EXPECT_TRUE(fixed->Unit.isEmpty());

    auto* fibre = dynamic_cast<TAreaDevice*>(lab->Devices.Items(3));
    ASSERT_NE(fibre, nullptr);
    EXPECT_EQ(fibre->Hint, QStringLiteral("Волокно|одномодовое"));

    EXPECT_EQ(lab->Devices.FindBySection(QStringLiteral("Laser")), laser);
    // Lookup by section matches case exactly, and finds only sections that became devices.
    EXPECT_EQ(lab->Devices.FindBySection(QStringLiteral("laser")), nullptr);
    EXPECT_EQ(lab->Devices.FindBySection(QStringLiteral("Lower")), nullptr);
    EXPECT_EQ(lab->Devices.FindBySection(QStringLiteral("__v1")), nullptr);
}

TEST_F(ExperimentTest, HeaderVariantsAndLinkedChapter)
{
    const auto lab = experiment(Bench);
    EXPECT_EQ(lab->SchemaTitle, QStringLiteral("Исследование лазера"));
    EXPECT_EQ(lab->ImageFile, QStringLiteral("scheme.bmp"));
    // With no StartFrom the field holds DefaultText, yet no variant is current at load.
    EXPECT_EQ(lab->StartFrom, DefaultText);
    EXPECT_EQ(lab->LinkedChapter, 2);
    ASSERT_EQ(lab->Variants.Count(), 2);
    EXPECT_EQ(lab->Variants.Items(1)->Title, QStringLiteral("Вариант 2"));
    QByteArray html = "earlier";
    // The chapter builds no page: the buffer passed in comes back empty.
    lab->GetHTML(html);
    EXPECT_TRUE(html.isEmpty());
    EXPECT_EQ(lab->Check({QStringLiteral("q1=a")}), -1);
}

TEST_F(ExperimentTest, StartVariantAtLoad)
{
    // Missing, empty or DefaultText StartFrom selects nothing and stays silent. A name matching no
    // variant exactly, even one that differs only in case, shows one "Activation error!" box and
    // keeps the header image.
    const struct {
        const char* name;
        QString startLine;
        QString currentVariant;
        QString imageFile;
        bool activationError;
    } cases[] = {
        {"no StartFrom", "", "", "scheme.bmp", false},
        {"empty StartFrom", "StartFrom=\n", "", "scheme.bmp", false},
        {"the default text", "StartFrom=* Error reading chapter *\n", "", "scheme.bmp", false},
        {"a variant", "StartFrom=__v2\n", "__v2", "v2.bmp", false},
        {"a variant in another case", "StartFrom=__V2\n", "", "scheme.bmp", true},
        {"no such variant", "StartFrom=__v9\n", "", "scheme.bmp", true},
    };
    for (const auto& c : cases) {
        // The recorder lives in the fixture across iterations, so each case starts from no boxes.
        boxes.clear();
        QString schema = Bench;
        // Puts the StartFrom line right after the header's title, so it lands inside SchemaHeader.
        schema.replace(QStringLiteral("Title=Исследование лазера\n"), QStringLiteral("Title=Исследование лазера\n") + c.startLine);
        const auto lab = experiment(schema);
        EXPECT_EQ(lab->CurrentVariant, c.currentVariant) << c.name;
        EXPECT_EQ(lab->ImageFile, c.imageFile) << c.name;
        ASSERT_EQ(boxes.boxes().size(), c.activationError ? 1 : 0) << c.name;
        if (c.activationError) {
            EXPECT_EQ(boxes.boxes()[0].kind, platform::BoxKind::ShowMessage);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Activation error!"));
        }
    }
    boxes.clear();
    QString schema = Bench;
    // Starting at __v2 at load gives the meter "7 мВт" with no call to SelectVariant.
    schema.replace(QStringLiteral("[SchemaHeader]\n"), QStringLiteral("[SchemaHeader]\nStartFrom=__v2\n"));
    const auto started = experiment(schema);
    EXPECT_EQ(dynamic_cast<TMeasurementDevice*>(started->Devices.Items(0))->ValueText, QStringLiteral("7 мВт"));
}

TEST_F(ExperimentTest, SelectingAVariantHandsItsValuesToMeasurementDevicesOnly)
{
    // Under a decimal point the Laser's "12,5" reads as 0 at load. So a 0 after selecting __v1
    // also shows that the variant's Laser=99 was not applied.
    LocaleGuard point(QStringLiteral("en_US"));
    const auto lab = experiment(Bench);
    auto* meter = dynamic_cast<TMeasurementDevice*>(lab->Devices.FindBySection(QStringLiteral("Meter")));
    auto* laser = dynamic_cast<TPassiveDevice*>(lab->Devices.FindBySection(QStringLiteral("Laser")));
    auto* fibre = dynamic_cast<TAreaDevice*>(lab->Devices.FindBySection(QStringLiteral("Fibre")));
    // The variant stores name=value lines with RAND() already replaced; mid(6) drops the six
    // characters of "Meter=" to leave the drawn text.
    const QString drawn = lab->Variants.Items(0)->Values.filter(QStringLiteral("Meter=")).value(0).mid(6);

    // Variant names match case exactly; a failed selection changes neither the current variant nor
    // the image.
    EXPECT_FALSE(lab->SelectVariant(QStringLiteral("__V1")));
    EXPECT_TRUE(lab->CurrentVariant.isEmpty());
    EXPECT_EQ(lab->ImageFile, QStringLiteral("scheme.bmp"));

    ASSERT_TRUE(lab->SelectVariant(QStringLiteral("__v1")));
    EXPECT_EQ(lab->CurrentVariant, QStringLiteral("__v1"));
    EXPECT_EQ(lab->ImageFile, QStringLiteral("v1.bmp"));
    EXPECT_EQ(meter->ValueText, drawn);
    EXPECT_FALSE(drawn.contains(QStringLiteral("RAND")));
    EXPECT_EQ(laser->Value, 0);  // with a decimal point "12,5" does not convert
    // The area device's Hint ignores the variant's Fibre=x.
    EXPECT_TRUE(fibre->Hint.startsWith(QStringLiteral("Волокно")));

    ASSERT_TRUE(lab->SelectVariant(QStringLiteral("__v2")));
    EXPECT_EQ(meter->ValueText, QStringLiteral("7 мВт"));
    ASSERT_TRUE(lab->SelectVariant(QStringLiteral("__v1")));
    EXPECT_EQ(meter->ValueText, drawn);  // the numbers were drawn once, at load

    // A failed selection keeps the variant selected before it.
    EXPECT_FALSE(lab->SelectVariant(QStringLiteral("__v9")));
    EXPECT_EQ(lab->CurrentVariant, QStringLiteral("__v1"));
}

TEST_F(ExperimentTest, MeasurementDevicesThatTheVariantDoesNotNameKeepTheirValueText)
{
    // The chapter starts at __a, which names both meters; __b names only M1.
    const auto lab = experiment(QStringLiteral("[SchemaHeader]\nStartFrom=__a\n[M1]\nClass=Measurement\n"
                                               "[M2]\nClass=Measurement\n[__a]\nM1=1 В\nM2=2 мА\n[__b]\nM1=3 В\n"));
    auto* first = dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(0));
    auto* second = dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(1));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(lab->SelectVariant(QStringLiteral("__b")));
    EXPECT_EQ(first->ValueText, QStringLiteral("3 В"));
    // M2 keeps the text __a gave it, since __b does not name it.
    EXPECT_EQ(second->ValueText, QStringLiteral("2 мА"));
}

TEST_F(ExperimentTest, PairNamesThatDifferOnlyInCaseGiveTheFirstValue)
{
    // Both pair names draw from RAND(), so the two stored values differ under the seed set in the
    // fixture.
    const auto lab = experiment(QStringLiteral("[SchemaHeader]\nStartFrom=__v\n[Meter]\nClass=Measurement\n"
                                               "[__v]\nmeter=RAND()\nMeter=RAND()\n"));
    const QStringList values = lab->Variants.Items(0)->Values;
    ASSERT_EQ(values.size(), 2);
    // mid(6) drops "meter=" or "Meter=", both six characters long.
    EXPECT_NE(values[0].mid(6), values[1].mid(6));
    // The device gets the first pair, "meter=", so pair names match without regard to case and the
    // first match wins.
    EXPECT_EQ(dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(0))->ValueText, values[0].mid(6));
}

TEST_F(ExperimentTest, RecalculateChangesNothing)
{
    const auto lab = experiment(Bench);
    lab->SelectVariant(QStringLiteral("__v1"));
    auto* laser = dynamic_cast<TPassiveDevice*>(lab->Devices.Items(1));
    // A hand-set value lets the test see whether Recalculate overwrites it.
    laser->Value = 3;
    const QString meterText = dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(0))->ValueText;
    lab->Recalculate();
    EXPECT_EQ(laser->Value, 3);
    // The meter's numeric Value is not computed either: it stays 0.
    EXPECT_EQ(lab->Devices.Items(0)->Value, 0);
    EXPECT_EQ(dynamic_cast<TMeasurementDevice*>(lab->Devices.Items(0))->ValueText, meterText);
    EXPECT_EQ(lab->CurrentVariant, QStringLiteral("__v1"));
    EXPECT_EQ(lab->ImageFile, QStringLiteral("v1.bmp"));
}

TEST_F(ExperimentTest, MissingSchemaIsAnEmptyBench)
{
    // The schema exists only as other.ini, so both an unknown name and an empty key find no file.
    for (const char* schemaKey : {"absent.ini", ""}) {
        const auto lab = experiment(Bench, QString::fromUtf8(schemaKey), QStringLiteral("other.ini"));
        EXPECT_EQ(lab->Devices.Count(), 0) << schemaKey;
        EXPECT_EQ(lab->Variants.Count(), 0) << schemaKey;
        EXPECT_EQ(lab->ImageFile, DefaultText) << schemaKey;
        EXPECT_EQ(lab->SchemaTitle, DefaultText) << schemaKey;
        EXPECT_TRUE(lab->CurrentVariant.isEmpty()) << schemaKey;
    }
    // A missing schema gives an empty bench without any message box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ExperimentTest, SchemaNamedInAnotherCaseOrWithBackslashesIsFound)
{
    const struct {
        // The file on disk is lower case, while the key differs in case or uses backslashes as
        // separators.
        const char* schemaKey;
        const char* fileOnDisk;
    } cases[] = {
        {"SCHEMA.INI", "schema.ini"},
        {"Pics\\Bench.ini", "pics/bench.ini"},
    };
    for (const auto& c : cases) {
        const auto lab = experiment(Bench, QString::fromUtf8(c.schemaKey), QString::fromUtf8(c.fileOnDisk));
        EXPECT_EQ(lab->Devices.Count(), 4) << c.schemaKey;
        EXPECT_EQ(lab->Variants.Count(), 2) << c.schemaKey;
    }
}

TEST_F(ExperimentTest, SchemaOutsideTheLabFolderReadsAsAMissingOne)
{
    // A second temporary folder outside the lab folder. Links from inside the lab folder point to
    // a file and to a folder here.
    TempDir outside;
    outside.writeAnsi(QStringLiteral("schema.ini"), Bench);
    outside.writeAnsi(QStringLiteral("sub/schema.ini"), Bench);
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("schema.ini")), dir.file(QStringLiteral("link.ini"))));
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("sub")), dir.file(QStringLiteral("sub"))));
    const QString outsideSchema = outside.file(QStringLiteral("schema.ini"));
    // Keys to try: a relative climb out, an absolute path, each also with backslashes,
    // drive-letter forms, a link to an outside file, and a path through a linked outside folder.
    // Each must read as no schema and raise no box.
    const QString keys[] = {
        QDir(dir.path()).relativeFilePath(outsideSchema),
        QDir(dir.path()).relativeFilePath(outsideSchema).replace(u'/', u'\\'),
        outsideSchema,
        QString(outsideSchema).replace(u'/', u'\\'),
        QStringLiteral("C:\\schema.ini"),
        QStringLiteral("c:schema.ini"),
        QStringLiteral("link.ini"),
        QStringLiteral("sub\\schema.ini"),
    };
    for (const QString& key : keys) {
        const auto lab = experiment(Bench, key, QStringLiteral("unused.ini"));
        EXPECT_EQ(lab->Devices.Count(), 0) << key.toStdString();
        EXPECT_EQ(lab->Variants.Count(), 0) << key.toStdString();
        EXPECT_EQ(lab->SchemaTitle, DefaultText) << key.toStdString();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // A link that stays inside is read as its target.
    ASSERT_TRUE(QFile::link(QStringLiteral("unused.ini"), dir.file(QStringLiteral("inside.ini"))));
    EXPECT_EQ(experiment(Bench, QStringLiteral("inside.ini"), QStringLiteral("unused.ini"))->Devices.Count(), 4);
}

TEST_F(ExperimentTest, SchemaWithOnlyItsHeaderInAnyCase)
{
    // The header's section name matches without regard to case, and its Class key does not make it
    // a device.
    const auto lab = experiment(QStringLiteral("[schemaHEADER]\nClass=Area\nImageFile=a.png\nTitle=T\n"));
    EXPECT_EQ(lab->Devices.Count(), 0);
    EXPECT_EQ(lab->Variants.Count(), 0);
    EXPECT_EQ(lab->ImageFile, QStringLiteral("a.png"));
}

}  // namespace
