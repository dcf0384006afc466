#pragma once

#include <QFont>
#include <QString>

namespace platform {

// Maps the Windows font names that the forms use onto installed fonts with
// Cyrillic letters. Called once by each program's main block.
void InstallFontSubstitutes();

// A font given in pixels, and one given in points at 96 dots per inch (held in
// pixels, so that the look does not depend on the screen's dpi).
QFont PixelFont(const QString& family, int pixels, bool bold = false, bool italic = false);
QFont PointFont(const QString& family, int points, bool bold = false, bool italic = false);

}  // namespace platform
