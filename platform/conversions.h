#pragma once

#include <QChar>
#include <QString>
#include <initializer_list>
#include <optional>
#include <variant>

namespace platform {

// Strict whole-number reading into a 32-bit signed integer: leading blanks
// (spaces only), an optional sign, then decimal digits or a hexadecimal number
// introduced by "$", "x", "X", "0x" or "0X"; nothing may follow the digits.
// Decimal numbers must fit the 32-bit range; hexadecimal ones may have at most
// eight significant digits and are taken as a two's-complement pattern.
std::optional<qint32> StrToIntStrict(const QString& text);

// The decimal separator of the user's regional settings (the default QLocale).
QChar DecimalSeparator();

// Real number in the user's locale: optional blanks, an optional sign, digits
// with at most one locale decimal separator, an optional exponent, optional
// blanks. No thousands separators; a point and a comma are not interchangeable.
std::optional<double> StrToFloatLocale(const QString& text);

// A number with at most 15 significant digits, trailing zeros dropped, the
// locale decimal separator; scientific form ("1,5E-5") below 0.0001 and from
// 1E15 on.
QString FloatToText15(double value);

// Formatting in the manner of the classic format function: "%s", "%d" with an
// optional width and precision ("%3.3d" pads to three digits), "%f" with an
// optional precision (two decimals by default, locale separator) and "%%".
struct FormatArg {
    FormatArg(const QString& s) : value(s) {}
    FormatArg(const char* s) : value(QString::fromUtf8(s)) {}
    FormatArg(int n) : value(qint64(n)) {}
    FormatArg(qint64 n) : value(n) {}
    FormatArg(unsigned n) : value(qint64(n)) {}
    FormatArg(double x) : value(x) {}
    std::variant<QString, qint64, double> value;
};
QString Format(const QString& pattern, std::initializer_list<FormatArg> args);

}  // namespace platform
