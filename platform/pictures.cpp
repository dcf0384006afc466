#include "pictures.h"

#include "conversions.h"
#include "errors.h"
#include "labfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <memory>

namespace platform {

namespace {

// The reader format for a file extension, or an empty name when no reader
// handles that extension.
QByteArray FormatForExtension(const QString& extension)
{
    const QByteArray format = extension.toLower().toLatin1();
    if (format == "jpe") return "jpeg";
    return QImageReader::supportedImageFormats().contains(format) ? format : QByteArray();
}

}  // namespace

QPixmap LoadPicture(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    const QByteArray format = FormatForExtension(extension);
    if (format.isEmpty())
        throw EInvalidGraphic(Format(QStringLiteral("Unknown picture file extension (.%s)"), {extension}));

    const std::unique_ptr<QFile> file = OpenRegularFile(fileName);
    if (!file) throw EFOpenError(Format(QStringLiteral("Cannot open file %s"), {fileName}));

    QImageReader reader(file.get(), format);
    reader.setAutoDetectImageFormat(false);  // the extension alone decides
    const QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    return QPixmap::fromImage(image);
}

}  // namespace platform
