#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Lab files are 8-bit text in the Windows Cyrillic code page (1251).
QString DecodeWin1251(QByteArrayView bytes);
// Characters outside the code page become "?".
QByteArray EncodeWin1251(const QString& text);

// Member names of ZIP archives written on Russian Windows (DOS code page 866).
QString DecodeIbm866(QByteArrayView bytes);

// The character set that an HTML document declares in a meta element
// ("utf-8", "windows-1251", ...), lower-cased; empty when it declares none.
QByteArray DeclaredCharset(QByteArrayView html);

// Whether a character set name is one of the labels of UTF-8 in the Encoding
// Standard that web views follow ("utf-8", "utf8", "unicode-1-1-utf-8", ...),
// without regard to ASCII case and blanks around it.
bool IsUtf8Label(QByteArrayView label);

// Whether the text starts with the UTF-8 byte-order mark (EF BB BF).
bool StartsWithUtf8Bom(QByteArrayView text);

// Whether a web view reads an HTML document as UTF-8: a byte-order mark wins
// over any declaration, else the declared character set decides.
bool ReadsAsUtf8(QByteArrayView html);

}  // namespace platform
