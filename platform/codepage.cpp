#include "codepage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {

QString decodeWith(const char* name, const QByteArray& bytes)
{
    QStringDecoder decoder(name);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

}  // namespace

QString DecodeWin1251(const QByteArray& bytes) { return decodeWith("windows-1251", bytes); }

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

QString DecodeIbm866(const QByteArray& bytes) { return decodeWith("IBM866", bytes); }

QByteArray DeclaredCharset(const QByteArray& html)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The declaration stands in the head; looking at the first part is enough.
    const auto match = meta.match(QString::fromLatin1(html.left(8192)));
    return match.hasMatch() ? match.captured(1).toLower().toLatin1() : QByteArray();
}

}  // namespace platform
