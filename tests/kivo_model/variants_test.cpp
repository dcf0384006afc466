/*
 * Checks how lab texts draw random numbers and how the variant sections of a schema are read.
 * ReplaceRandom swaps each exact RAND() token for a fresh number from the shared
 * platform::LabRandom generator. The tests therefore reseed that generator and compare against
 * nextNumberTexts, which replays the same seed on a separate TRandom. TSchemeVariant splits a
 * section into its title, its picture and the remaining key=value lines, and TVariantList.Load
 * gathers variant sections in file order.
 */
#include "uClasses.h"

#include "conversions.h"
#include "inifile.h"
#include "random.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using testing_support::LocaleGuard;
using testing_support::TempDir;

namespace {

constexpr quint32 Seed = 7;

// The number texts that the next draws of a generator seeded like the lab's give.
QStringList nextNumberTexts(int count)
{
    platform::TRandom generator;
    generator.Seed(Seed);
    QStringList texts;
    // Formats with the current locale, so callers must build the expected texts under the same
    // LocaleGuard as the call they check.
    for (int i = 0; i < count; ++i) texts.append(platform::FloatToText15(generator.Random()));
    return texts;
}

TEST(ReplaceRandomTest, EachTokenBecomesANumberOfItsOwn)
{
    LocaleGuard russian(QStringLiteral("ru_RU"));
    const QStringList n = nextNumberTexts(2);
    const struct {
        QString text;
        QString result;
    } cases[] = {
        {"RAND()", n[0]},
        {"RAND()RAND()", n[0] + n[1]},
        {QStringLiteral("U=RAND() мВ, I=RAND()"), QStringLiteral("U=") + n[0] + QStringLiteral(" мВ, I=") + n[1]},
        {"rand()", "rand()"},
        {"RAND( )", "RAND( )"},
        {"RAND(", "RAND("},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Reseeding per case makes each case draw from n[0] again: "RAND()RAND()" gives n[0] then
        // n[1], while the lower-case, spaced and unclosed spellings stay untouched and draw
        // nothing.
        platform::LabRandom().Seed(Seed);
        EXPECT_EQ(ReplaceRandom(c.text), c.result) << c.text.toStdString();
    }
    // If both draws were equal, a replacement that reused one number for both tokens would still
    // pass the two-token cases.
    EXPECT_NE(n[0], n[1]);
}

TEST(ReplaceRandomTest, NumbersUseTheLocaleSeparator)
{
    for (const char* locale : {"ru_RU", "en_US"}) {
        LocaleGuard guard(QString::fromLatin1(locale));
        platform::LabRandom().Seed(Seed);
        const QString number = ReplaceRandom(QStringLiteral("RAND()"));
        // Built inside the guard, so the expected number carries the same separator as the result.
        EXPECT_EQ(number, nextNumberTexts(1)[0]);
        EXPECT_TRUE(number.startsWith(QStringLiteral("0") + platform::DecimalSeparator())) << number.toStdString();
    }
}

TEST(ReplaceRandomTest, TextWithoutTokensDrawsNothing)
{
    platform::LabRandom().Seed(Seed);
    // The text holds only near-miss spellings; had any of them consumed a draw, the next call
    // would not give the seed's first number.
    ReplaceRandom(QStringLiteral("no token here, rand() RAND ()"));
    EXPECT_EQ(ReplaceRandom(QStringLiteral("RAND()")), nextNumberTexts(1)[0]);
}

TEST(ReplaceRandomTest, LongTextWithManyTokensStaysLinear)
{
    QString text;
    // 200000 tokens would make a rescan-from-the-start replacement quadratic; every token must go,
    // and every 'a' between them must survive.
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("aRAND()");
    const QString result = ReplaceRandom(text);
    EXPECT_FALSE(result.contains(QStringLiteral("RAND()")));
    EXPECT_EQ(result.count(u'a'), 200000);
}

class SchemeVariantTest : public ::testing::Test {
protected:
    SchemeVariantTest() { platform::LabRandom().Seed(Seed); }

    platform::TIniFile& schema(const QString& text)
    {
        dir.writeAnsi(QStringLiteral("schema.ini"), text);
        // Replacing ini destroys the file object of the previous call, so a reference from schema
        // stays usable only until the next call.
        ini = std::make_unique<platform::TIniFile>(dir.file(QStringLiteral("schema.ini")));
        return *ini;
    }

    TempDir dir;
    std::unique_ptr<platform::TIniFile> ini;
};

TEST_F(SchemeVariantTest, TitlePictureAndPairsInFileOrder)
{
    const QStringList n = nextNumberTexts(3);
    auto& ini = schema(QStringLiteral("[__v1]\nMeter2=5 мВт\nTitle=Ток 10 мА\nMeter1=RAND()\nImageFile=pics\\v1.bmp\n"
                                      "Meter3=\nMRAND()=x RAND()\n"));
    // Title and ImageFile leave Values, and the other keys stay in file order (Meter2 before
    // Meter1). An empty value stays as "Meter3=", and a token in a key is replaced too: MRAND()
    // takes n[1] before its value takes n[2].
    const TSchemeVariant variant(&ini, QStringLiteral("__v1"));
    EXPECT_EQ(variant.Section, QStringLiteral("__v1"));
    EXPECT_EQ(variant.Title, QStringLiteral("Ток 10 мА"));
    EXPECT_EQ(variant.ImageFile, QStringLiteral("pics\\v1.bmp"));
    EXPECT_EQ(variant.Values, (QStringList{QStringLiteral("Meter2=5 мВт"), QStringLiteral("Meter1=") + n[0], "Meter3=",
                                           QStringLiteral("M") + n[1] + QStringLiteral("=x ") + n[2]}));
}

TEST_F(SchemeVariantTest, KeysOfTheTitleAndPictureOnlyInTheirExactSpelling)
{
    const struct {
        const char* name;
        QString section;
        QString title;
        QString imageFile;
        QStringList values;
    } cases[] = {
        {"only title and picture", "[__v]\nTitle=T\nImageFile=a.bmp\n", "T", "a.bmp", {}},
        {"keys in lower case", "[__v]\ntitle=T\nimagefile=a.bmp\n", "T", "a.bmp", {"title=T", "imagefile=a.bmp"}},
        {"no keys", "[__v]\n", DefaultText, DefaultText, {}},
    };
    for (const auto& c : cases) {
        // Lower-case keys still give the title and picture, yet they stay in Values, which drops
        // only the exact spellings; with neither key, both fall back to DefaultText.
        const TSchemeVariant variant(&schema(c.section), QStringLiteral("__v"));
        EXPECT_EQ(variant.Title, c.title) << c.name;
        EXPECT_EQ(variant.ImageFile, c.imageFile) << c.name;
        EXPECT_EQ(variant.Values, c.values) << c.name;
    }
}

TEST_F(SchemeVariantTest, ListTakesVariantSectionsInFileOrderAmongDevices)
{
    auto& ini = schema(QStringLiteral("[SchemaHeader]\nTitle=S\n[__b]\nTitle=B\n[Laser]\nClass=Passive\n[_x]\nTitle=X\n"
                                      "[__a]\nTitle=A\n[Meter]\nClass=Measurement\n[__]\nTitle=Empty name\n"));
    TVariantList variants;
    variants.Load(&ini);
    // Only sections with the double-underscore prefix count, including "__" with its empty name;
    // SchemaHeader, the device sections and the single-underscore "_x" are skipped, and
    // FindBySection matches the name case-sensitively.
    ASSERT_EQ(variants.Count(), 3);
    EXPECT_EQ(variants.Items(0)->Section, QStringLiteral("__b"));
    EXPECT_EQ(variants.Items(1)->Section, QStringLiteral("__a"));
    EXPECT_EQ(variants.Items(2)->Title, QStringLiteral("Empty name"));
    EXPECT_EQ(variants.FindBySection(QStringLiteral("__a")), variants.Items(1));
    EXPECT_EQ(variants.FindBySection(QStringLiteral("__A")), nullptr);
    EXPECT_EQ(variants.FindBySection(QStringLiteral("_x")), nullptr);
}

TEST_F(SchemeVariantTest, MissingSchemaGivesNoVariants)
{
    platform::TIniFile missing(dir.file(QStringLiteral("absent.ini")));
    TVariantList variants;
    variants.Load(&missing);
    EXPECT_EQ(variants.Count(), 0);
}

}  // namespace
