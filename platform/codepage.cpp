#include "codepage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

namespace platform {

namespace {

// Both code pages are single-byte, so a decoder keeps no state between texts
// and one per thread serves every call.
QString decodeWith(QStringDecoder& decoder, QByteArrayView bytes)
{
    Q_ASSERT(decoder.isValid());
    decoder.resetState();
    return decoder.decode(bytes);
}

}  // namespace

QString DecodeWin1251(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder("windows-1251");
    return decodeWith(decoder, bytes);
}

QByteArray EncodeWin1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    Q_ASSERT(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    // The converter writes SUB (0x1A) for a character outside the code page;
    // Windows writes "?". Only a text holding SUB itself keeps it.
    if (bytes.contains('\x1A') && !text.contains(QChar(0x1A))) bytes.replace('\x1A', '?');
    return bytes;
}

QString DecodeIbm866(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder("IBM866");
    return decodeWith(decoder, bytes);
}

QByteArray DeclaredCharset(QByteArrayView html)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The declaration stands in the head; looking at the first part is enough.
    const auto match = meta.match(QString::fromLatin1(html.first(std::min<qsizetype>(html.size(), 8192))));
    return match.hasMatch() ? match.captured(1).toLower().toLatin1() : QByteArray();
}

bool IsUtf8Label(QByteArrayView label)
{
    static constexpr std::array<QByteArrayView, 6> Utf8Labels{
        "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"};
    const QByteArray name = label.trimmed().toByteArray().toLower();
    return std::find(Utf8Labels.begin(), Utf8Labels.end(), QByteArrayView(name)) != Utf8Labels.end();
}

bool StartsWithUtf8Bom(QByteArrayView text) { return text.startsWith("\xEF\xBB\xBF"); }

bool ReadsAsUtf8(QByteArrayView html) { return StartsWithUtf8Bom(html) || IsUtf8Label(DeclaredCharset(html)); }

}  // namespace platform
