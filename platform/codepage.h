#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Lab files are 8-bit text in the Windows Cyrillic code page (1251).
QString DecodeWin1251(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray EncodeWin1251(const QString& text);

// Member names of ZIP archives written on Russian Windows (DOS code page 866).
QString DecodeIbm866(const QByteArray& bytes);

// The character set that an HTML document declares in a meta element
// ("utf-8", "windows-1251", ...), lower-cased; empty when it declares none.
QByteArray DeclaredCharset(const QByteArray& html);

}  // namespace platform
