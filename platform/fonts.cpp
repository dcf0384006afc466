/*
 * Maps several font family names onto fallback families through Qt's substitution table, and
 * builds fonts sized in pixels, with points converted at a fixed 96 dots per inch.
 */
#include "fonts.h"

#include <QStringList>

#include <cmath>

namespace platform {

void InstallFontSubstitutes()
{
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList mono{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    for (const char* family : {"Arial", "Tahoma", "Verdana", "MS Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(family), sans);
    QFont::insertSubstitutions(QStringLiteral("Fixedsys"), mono);
}

QFont PixelFont(const QString& family, int pixels, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont PointFont(const QString& family, int points, bool bold, bool italic)
{
    // Points become pixels at 96/72 and are rounded: 10 points give 13.33, so 13 pixels; 12 points
    // give exactly 16.
    return PixelFont(family, int(std::lround(points * 96.0 / 72.0)), bold, italic);
}

}  // namespace platform
