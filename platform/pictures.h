#pragma once

#include <QPixmap>
#include <QString>

namespace platform {

// Loads a picture file, choosing the format by the file's extension (bmp, ico, png, jpg/jpeg, gif...);
// raises EFOpenError for a file that cannot be opened (missing, unreadable, or no regular file: a folder, a FIFO,
// a device) and EInvalidGraphic for an unknown extension or damaged data.
QPixmap LoadPicture(const QString& fileName);

}  // namespace platform
