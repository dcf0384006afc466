/*
 * Converts between numbers and text without depending on the C library's locale. Integers are read
 * strictly, in decimal or hexadecimal; floating-point text is read with the user's locale decimal
 * separator by rewriting it into C notation and passing it to std::from_chars. Output goes the
 * other way: std::to_chars gives fifteen significant digits, which are then laid out in plain or E
 * notation with the locale's separator. Format is a small printf-like formatter for %s, %d and %f
 * that throws EConvertError on a bad pattern or argument, while the readers return an empty
 * optional.
 */
#include "conversions.h"

#include "errors.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Gives -1 for any character that is not a hexadecimal digit, which the callers treat as a
// rejection.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// A number in C notation ("-1.5e3"), whatever locale the C library is set to;
// nothing for a text that does not convert or lies beyond the double range.
std::optional<double> readCNumber(const QByteArray& c)
{
    const char* begin = c.constData();
    const char* end = begin + c.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text must be consumed; an out-of-range value comes back as an error, and the
    // isfinite test also turns away "inf" and "nan", which from_chars would read.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The number in scientific C notation with the given count of decimals after
// the first digit ("1.50000000000000e-05"), whatever the C library's locale.
QByteArray scientific(double value, int decimals)
{
    char buffer[64];
    // 64 bytes is ample: 16 decimals with sign, point and exponent take under 30 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, decimals);
    return QByteArray(buffer, result.ptr - buffer);
}

// Fifteen significant digits of a finite number other than 0 in scientific
// notation, rounded; where rounding would carry it past the largest double
// (DBL_MAX itself), cut instead, so that the text reads back as a number.
QByteArray fifteenDigits(double value)
{
    // Rounding DBL_MAX, 1.7976931348623157e+308, to 14 decimals gives 1.79769313486232e+308, which
    // is beyond the double range and fails to read back.
    const QByteArray rounded = scientific(value, 14);
    if (readCNumber(rounded)) return rounded;
    QByteArray cut = scientific(value, 16);
    const qsizetype exponent = cut.indexOf('e');
    // Dropping the last two of 16 decimals cuts instead of rounding: the DBL_MAX text becomes
    // 1.79769313486231e+308.
    cut.remove(exponent - 2, 2);
    return cut;
}

}  // namespace

// Allows leading spaces only, then an optional sign, then a "$", "x", "X" or "0x" prefix for
// hexadecimal; any other character, including a trailing blank, rejects the text.
std::optional<qint32> StrToIntStrict(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n) return std::nullopt;

    bool hex = false;
    if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
        hex = true;
        ++i;
    } else if (text[i] == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return std::nullopt;

    if (hex) {
        quint64 pattern = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) return std::nullopt;
            // Leading zeros are not counted, so "$000000FF" passes the eight-digit limit.
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return std::nullopt;
            pattern = pattern * 16 + quint64(d);
        }
        // A hexadecimal value is a 32-bit pattern: "$FFFFFFFF" gives -1.
        const qint32 value = qint32(quint32(pattern));
        // The negation wraps in unsigned arithmetic, so "-$80000000" gives -2147483648 with no
        // overflow.
        return negative ? qint32(0u - quint32(value)) : value;
    }

    qint64 magnitude = 0;
    for (; i < n; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        magnitude = magnitude * 10 + (text[i].unicode() - '0');
        // The loop stops as soon as the magnitude passes 2147483648, so it never grows large
        // enough to overflow.
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // 2147483648 is let through the loop only for the minus sign: "-2147483648" is accepted,
    // "2147483648" is not.
    if (value > 2147483647LL) return std::nullopt;
    return qint32(value);
}

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    // An empty decimal point from the locale falls back to ".".
    return point.isEmpty() ? QChar(u'.') : point.front();
}

std::optional<double> StrToFloatLocale(const QString& text)
{
    const QString s = text.trimmed();
    const QChar sep = DecimalSeparator();
    QByteArray c;  // the same number in C notation; read without the C library's locale
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) c += char(s[i++].unicode());
    int digits = 0;
    for (; i < n && isDigit(s[i]); ++i, ++digits) c += char(s[i].unicode());
    // Only the locale's separator starts a fraction, so in a comma locale "1.5" is rejected while
    // "1,5e3" becomes "1.5e3", that is 1500.
    if (i < n && s[i] == sep) {
        c += '.';
        for (++i; i < n && isDigit(s[i]); ++i, ++digits) c += char(s[i].unicode());
    }
    // Digits are counted across both parts, so ",5" and "5," pass but a lone separator does not.
    if (digits == 0) return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) c += char(s[i++].unicode());
        int expDigits = 0;
        for (; i < n && isDigit(s[i]); ++i, ++expDigits) c += char(s[i].unicode());
        // An exponent marker must be followed by at least one digit.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    return readCNumber(c);
}

QString FloatToText15(double value)
{
    // Negative zero also compares equal to 0 and gives "0".
    if (value == 0) return QStringLiteral("0");
    if (!std::isfinite(value)) return std::isnan(value) ? QStringLiteral("NAN")
                                                        : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // Fifteen significant digits: d.dddddddddddddde±x
    const QString repr = QString::fromLatin1(fifteenDigits(value));
    const int ePos = repr.indexOf(u'e');
    const bool negative = repr.startsWith(u'-');
    // The mantissa digits are taken without sign and point, and trailing zeros are then dropped:
    // 1.5e-05 gives the digits "15" and exponent -5.
    QString digits = repr.left(ePos).remove(u'-').remove(u'.');
    const int exponent = repr.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);

    const QChar sep = DecimalSeparator();
    QString out;
    // Small or large magnitudes use E notation: 1.5e-05 becomes "1.5E-5", with the locale's
    // separator.
    if (std::fabs(value) < 0.0001 || exponent >= 15) {
        out = digits.left(1);
        if (digits.size() > 1) out += sep + digits.mid(1);
        out += u'E' + QString::number(exponent);  // "E-5", "E20": no leading zeros
    } else if (exponent < 0) {
        // 0.0015 has exponent -3, which gives "0", the separator, two zeros and "15".
        out = u'0' + QString(sep) + QString(-exponent - 1, u'0') + digits;
    } else if (exponent + 1 >= digits.size()) {
        // 1200 has the digits "12" and exponent 3, which gives "12" followed by two zeros.
        out = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        // 123.45 has the digits "12345" and exponent 2, which splits them into "123" and "45".
        out = digits.left(exponent + 1) + sep + digits.mid(exponent + 1);
    }
    return negative ? u'-' + out : out;
}

namespace {

// Widths and precisions beyond this are no format of the programs' texts.
constexpr int MaxFieldWidth = 9999;

[[noreturn]] void formatError(const QString& pattern)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
}

QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero loses its minus sign: -0.001 with 2 decimals gives "0.00".
    if (text.toDouble() == 0) text = QString::number(0.0, 'f', decimals);  // no "-0,00"
    const int point = text.indexOf(u'.');
    if (point >= 0) text[point] = DecimalSeparator();
    return text;
}

}  // namespace

// Each conversion takes the next argument in order, and extra arguments are ignored. A conversion
// may carry an optional "-", a width and ".precision", and its letter may be in either case. A
// trailing "%", too few arguments, a wrong argument type or an unknown letter throws.
QString Format(const QString& pattern, std::initializer_list<FormatArg> args)
{
    QString out;
    auto next = args.begin();
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        if (pattern[i] != u'%') {
            out += pattern[i];
            continue;
        }
        if (++i >= n) formatError(pattern);
        if (pattern[i] == u'%') {
            out += u'%';
            continue;
        }
        bool leftAlign = false;
        if (pattern[i] == u'-') {
            leftAlign = true;
            ++i;
        }
        int width = -1, precision = -1;
        auto readNumber = [&](int& target) {
            int start = i;
            int v = 0;
            while (i < n && isDigit(pattern[i])) {
                v = v * 10 + (pattern[i++].unicode() - '0');
                // The limit is checked after every digit, so the int never overflows.
                if (v > MaxFieldWidth) formatError(pattern);
            }
            if (i > start) target = v;
        };
        readNumber(width);
        if (i < n && pattern[i] == u'.') {
            ++i;
            // "%.f" reads as precision 0.
            precision = 0;
            readNumber(precision);
        }
        if (i >= n || next == args.end()) formatError(pattern);
        const QChar conv = pattern[i].toLower();
        const auto& value = (next++)->value;
        QString piece;
        if (conv == u's') {
            if (!std::holds_alternative<QString>(value)) formatError(pattern);
            piece = std::get<QString>(value);
            if (precision >= 0) piece = piece.left(precision);
        } else if (conv == u'd') {
            if (!std::holds_alternative<qint64>(value)) formatError(pattern);
            const qint64 v = std::get<qint64>(value);
            // The magnitude is taken in unsigned arithmetic, so the most negative 64-bit value is
            // negated without overflow.
            piece = QString::number(v < 0 ? 0 - quint64(v) : quint64(v));
            // Precision pads the digits with zeros before the sign is added: "%.3d" of -5 gives
            // "-005".
            if (precision > piece.size()) piece = QString(precision - piece.size(), u'0') + piece;
            if (v < 0) piece.prepend(u'-');
        } else if (conv == u'f') {
            double v;
            if (std::holds_alternative<double>(value)) v = std::get<double>(value);
            else if (std::holds_alternative<qint64>(value)) v = double(std::get<qint64>(value));
            else formatError(pattern);
            // Integers are accepted for %f as well; with no precision given there are 2 decimals.
            piece = fixed(v, precision >= 0 ? precision : 2);
        } else {
            formatError(pattern);
        }
        // Width pads with spaces, on the left by default: "%5d" of 42 gives "   42", and "%-5d"
        // gives "42   ".
        if (width > piece.size())
            piece = leftAlign ? piece + QString(width - piece.size(), u' ') : QString(width - piece.size(), u' ') + piece;
        out += piece;
    }
    return out;
}

}  // namespace platform
