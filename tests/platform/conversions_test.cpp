/*
 * Tests the conversions between numbers and text: strict whole-number parsing, real-number parsing
 * in the user locale, text with fifteen significant digits, and the printf-like Format, which
 * raises EConvertError on bad input. Each LocaleGuard sets a locale for its scope. The
 * expectations rely on ru_RU using a comma as the decimal separator and en_US a point. Where a
 * second guard is opened in the same scope, it takes effect for the statements that follow it.
 */
#include "conversions.h"
#include "errors.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using platform::FloatToText15;
using platform::Format;
using platform::StrToFloatLocale;
using platform::StrToIntStrict;
using testing_support::LocaleGuard;

namespace {

struct IntCase {
    const char* text;
    // std::nullopt means the text must be rejected.
    std::optional<qint32> expected;
};

class StrictIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrictIntegerTest, ReadsOnlyWholeNumbers)
{
    const IntCase& c = GetParam();
    EXPECT_EQ(StrToIntStrict(QString::fromUtf8(c.text)), c.expected) << "text: '" << c.text << "'";
}

// One leading blank is accepted, but a leading tab and a trailing blank are not, and the range is
// exactly that of qint32. A hexadecimal value is read as a 32-bit pattern, so $FFFFFFFF gives -1
// and $80000000 gives the minimum. Leading zeros do not count toward the eight digits, so
// $000000001 is 1, while $100000000 has nine significant digits and is rejected. A non-ASCII digit
// is rejected too.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictIntegerTest,
    ::testing::Values(
        IntCase{"1", 1}, IntCase{"10", 10}, IntCase{"0", 0}, IntCase{"-3", -3}, IntCase{"  7", 7},
        IntCase{"+7", 7}, IntCase{"007", 7}, IntCase{"2147483647", 2147483647},
        IntCase{"-2147483648", std::numeric_limits<qint32>::min()}, IntCase{"2147483648", std::nullopt},
        IntCase{"-2147483649", std::nullopt}, IntCase{"99999999999999999999", std::nullopt},
        // hexadecimal: every prefix, two's-complement pattern, eight significant digits
        IntCase{"$A", 10}, IntCase{"0xA", 10}, IntCase{"xa", 10}, IntCase{"0X0a", 10}, IntCase{"X1f", 31},
        IntCase{"$FFFFFFFF", -1}, IntCase{"$80000000", std::numeric_limits<qint32>::min()},
        IntCase{"$000000001", 1}, IntCase{"$100000000", std::nullopt}, IntCase{"-$A", -10},
        // not whole numbers
        IntCase{"", std::nullopt}, IntCase{"   ", std::nullopt}, IntCase{"abc", std::nullopt},
        IntCase{"1.5", std::nullopt}, IntCase{"1,5", std::nullopt}, IntCase{"5a", std::nullopt},
        IntCase{"5 ", std::nullopt}, IntCase{"\t7", std::nullopt}, IntCase{"- 7", std::nullopt},
        IntCase{"0x", std::nullopt}, IntCase{"$", std::nullopt}, IntCase{"+", std::nullopt},
        IntCase{"$G", std::nullopt}, IntCase{"٣", std::nullopt}));

// Only the locale's decimal separator is accepted. Under ru_RU "1.5" fails, and under en_US "1,5"
// and "1,000" fail, so no digit grouping is read. The exponent letter works in either case, and
// surrounding blanks are allowed.
TEST(LocaleRealTest, UsesOnlyTheLocaleSeparator)
{
    {
        LocaleGuard comma(QStringLiteral("ru_RU"));
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1,5")), 1.5);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("-2,5E3")), -2500.0);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral(" 7 ")), 7.0);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1e-2")), 0.01);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1.5")), std::nullopt);
    }
    {
        LocaleGuard point(QStringLiteral("en_US"));
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1.5")), 1.5);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1,5")), std::nullopt);
        EXPECT_EQ(StrToFloatLocale(QStringLiteral("1,000")), std::nullopt);
    }
}

TEST(LocaleRealTest, RejectsWhatIsNoNumber)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    // Also rejected are a lone sign or separator, an exponent without digits, a grouping blank,
    // hexadecimal, the words inf and nan, and 1E999, which overflows a double.
    for (const char* text : {"", "-", ",", "1,2,3", "1E", "1e+", "abc", "1 000", "0x10", "inf", "nan", "1E999"})
        EXPECT_EQ(StrToFloatLocale(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(FloatTextTest, FifteenSignificantDigitsWithLocaleSeparator)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    // Trailing zeros are dropped, and a value below 0.0001 switches to exponent form, so 0.0001
    // stays fixed while 0.0000123 becomes 1,23E-5. The sum 0.1+0.2 shows that rounding to fifteen
    // digits hides the binary error. 2^-32 is 2.3283064365386963e-10; fifteen digits give
    // 2.32830643653870, and dropping the zero leaves fourteen shown digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {0.5, "0,5"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3.0, "0,333333333333333"},
        {0.0001, "0,0001"},
        {0.00012, "0,00012"},
        {0.0000123, "1,23E-5"},
        {0.00009, "9E-5"},
        {std::ldexp(1.0, -32), "2,3283064365387E-10"},
        {0.99999999999999999, "1"},
        {7.0, "7"},
        {-0.5, "-0,5"},
        {7.3, "7,3"},
        {123.456, "123,456"},
        {1e20, "1E20"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToText15(c.value), QString::fromUtf8(c.text)) << c.value;

    // A second guard, opened after the first in the same scope, switches the separator to a point
    // for the final check.
    LocaleGuard point(QStringLiteral("en_US"));
    EXPECT_EQ(FloatToText15(0.25), QStringLiteral("0.25"));
}

// The largest numbers would round past the double range at fifteen digits;
// their text must still read back as a number.
TEST(FloatTextTest, TheLargestNumbersReadBack)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    constexpr double largest = std::numeric_limits<double>::max();
    // The largest double is about 1.7976931348623157e308. Rounded to fifteen digits it would be
    // 1,79769313486232E308, which lies above the range, so the expected text ends in 1 instead.
    EXPECT_EQ(FloatToText15(largest), QStringLiteral("1,79769313486231E308"));
    for (const double value : {largest, -largest, std::numeric_limits<double>::denorm_min()}) {
        const auto back = StrToFloatLocale(FloatToText15(value));
        ASSERT_TRUE(back.has_value()) << value;
        // The check compares the ratio rather than the difference, because the values span from
        // the smallest subnormal to the largest double. A relative error of 1e-14 is allowed.
        EXPECT_NEAR(*back / value, 1.0, 1e-14) << value;
    }
}

TEST(FormatTest, ThePlaceholdersOfTheShell)
{
    // %3.3d pads to at least three digits (7 gives 007) but never cuts (1000 stays 1000). %f gives
    // two decimals with the locale separator and no digit grouping, and -0.001 rounds to 0,00
    // without a sign. %% gives a literal percent sign, and an empty string argument adds nothing.
    LocaleGuard comma(QStringLiteral("ru_RU"));
    EXPECT_EQ(Format(QStringLiteral("%s:"), {QStringLiteral("Ток накачки")}), QStringLiteral("Ток накачки:"));
    EXPECT_EQ(Format(QStringLiteral("%d"), {-5}), QStringLiteral("-5"));
    EXPECT_EQ(Format(QStringLiteral("c%3.3d.q%3.3d.range.q"), {7, 12}), QStringLiteral("c007.q012.range.q"));
    EXPECT_EQ(Format(QStringLiteral("%3.3d"), {1000}), QStringLiteral("1000"));
    EXPECT_EQ(Format(QStringLiteral("%f %s"), {12.5, QStringLiteral("мВт")}), QStringLiteral("12,50 мВт"));
    EXPECT_EQ(Format(QStringLiteral("%f %s"), {0.0, QString()}), QStringLiteral("0,00 "));
    EXPECT_EQ(Format(QStringLiteral("%f"), {-0.001}), QStringLiteral("0,00"));
    EXPECT_EQ(Format(QStringLiteral("%0.2f%%"), {200.0 / 3.0}), QStringLiteral("66,67%"));
    EXPECT_EQ(Format(QStringLiteral("%0.2f%%"), {100.0}), QStringLiteral("100,00%"));
    EXPECT_EQ(Format(QStringLiteral("%f"), {1234567.891}), QStringLiteral("1234567,89"));

    LocaleGuard point(QStringLiteral("en_US"));
    EXPECT_EQ(Format(QStringLiteral("%f %s"), {2.5, QStringLiteral("mA")}), QStringLiteral("2.50 mA"));
}

TEST(FormatTest, ArgumentsThatDoNotFitRaise)
{
    // A raise is expected for a string given to %d, too few arguments, an unknown conversion
    // letter, a lone % at the end of the format, and a width too large to read.
    EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("x")}), platform::EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%s %s"), {QStringLiteral("x")}), platform::EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%q"), {1}), platform::EConvertError);
    EXPECT_THROW(Format(QStringLiteral("100%"), {}), platform::EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%99999999999d"), {1}), platform::EConvertError);
}

TEST(FormatTest, TheMostNegativeWholeNumber)
{
    // This value has no positive counterpart in qint64, so its text cannot come from negating the
    // value.
    EXPECT_EQ(Format(QStringLiteral("%d"), {std::numeric_limits<qint64>::min()}),
              QStringLiteral("-9223372036854775808"));
}

}  // namespace
