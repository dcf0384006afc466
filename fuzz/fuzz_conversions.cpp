// Number reading and writing and the format function on arbitrary text,
// under the C and the Russian locale (decimal comma): decimal integers agree
// with a plain reference reading; what is written reads back; the format
// function either formats or raises its conversion error.

#include "conversions.h"
#include "errors.h"
#include "fuzz_support.h"
#include "inifile.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace platform;

namespace {

// The decimal reading by hand: blanks, a sign, digits, nothing more; a value
// outside the 32-bit range is none.
std::optional<std::optional<qint32>> referenceDecimal(const QString& text)
{
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral(" *([+-]?)([0-9]+)")));
    const QRegularExpressionMatch match = decimal.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QString digits = match.captured(2);
    qint64 magnitude = 0;
    for (const QChar digit : digits) {
        magnitude = magnitude * 10 + (digit.unicode() - '0');
        if (magnitude > (qint64(1) << 32)) return std::optional<qint32>();
    }
    const qint64 value = match.captured(1) == u"-" ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::optional<qint32>();
    return std::optional<qint32>(qint32(value));
}

void checkIntegers(const QString& text)
{
    const std::optional<qint32> value = StrToIntStrict(text);
    if (const auto expected = referenceDecimal(text)) FUZZ_CHECK(value == *expected, text);
    if (value) FUZZ_CHECK(StrToIntStrict(QString::number(*value)) == value, text);
    const std::optional<qint32> iniValue = TIniFile::ParseInteger(text);
    if (iniValue) FUZZ_CHECK(iniValue == value, text);
}

// Fifteen significant digits bring a number back to within its rounding.
bool closeEnough(double written, double read)
{
    if (written == read) return true;
    return std::fabs(written - read) <= std::fabs(written) * 1e-14;
}

void checkWritten(double value)
{
    const QString text = FloatToText15(value);
    // Beyond 1E308 the rounding to fifteen digits may pass the largest double.
    if (!std::isfinite(value) || std::fabs(value) > 1e308) return;
    FUZZ_CHECK(!text.contains(DecimalSeparator() == u',' ? u'.' : u','), text);
    const std::optional<double> back = StrToFloatLocale(text);
    FUZZ_CHECK(back && closeEnough(value, *back), text);
}

void checkReals(const QString& text)
{
    if (const std::optional<double> value = StrToFloatLocale(text)) checkWritten(*value);
}

QString formatWith(quint8 choice, const QString& pattern)
{
    switch (choice % 4) {
    case 0:
        return Format(pattern, {qint64(choice), qint64(-2147483647 - 1)});
    case 1:
        return Format(pattern, {QStringLiteral("Строка"), qint64(-42), 2.5});
    case 2:
        return Format(pattern, {-1e300, 1e-300, QStringLiteral("")});
    default:
        return Format(pattern, {});
    }
}

void checkFormat(quint8 choice, const QString& pattern)
{
    try {
        const QString out = formatWith(choice, pattern);
        if (!pattern.contains(u'%')) FUZZ_CHECK(out == pattern, pattern);
    } catch (const EConvertError&) {
        FUZZ_CHECK(pattern.contains(u'%'), pattern);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const quint8 choice = data[0];
    QLocale::setDefault(QLocale(choice & 1 ? QLocale::Russian : QLocale::C, choice & 1 ? QLocale::Russia : QLocale::AnyCountry));
    const QByteArrayView rest(data + 1, qsizetype(size - 1));
    const QString text = QString::fromUtf8(rest);

    checkIntegers(text);
    checkReals(text);
    if (rest.size() >= qsizetype(sizeof(double))) {
        double raw;
        std::memcpy(&raw, rest.data(), sizeof raw);
        checkWritten(raw);
    }
    checkFormat(choice >> 1, text);
    return 0;
}
