/*
 * Loads the program's glyph bitmaps from its compiled-in resources and draws the chapter menu's
 * buttons. The style paints only the bare button face; the paint handler then places the glyph and
 * caption itself, from the left margin or centred together when the margin is negative.
 * ApplyProperties switches a button to the fixed 10-pixel margin and spacing.
 */
#include "uMyButtons.h"

#include "fonts.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

// The bitmaps live in a static library, whose resources are registered on first use.
static void InitGlyphResources()
{
    // A static local's initialiser runs once, even when first reached from several threads, so the
    // resources are registered a single time however many glyphs are loaded.
    static const bool registered = [] {
        Q_INIT_RESOURCE(kivo);
        return true;
    }();
    Q_UNUSED(registered);
}

QPixmap LoadGlyph(const QString& resourceName)
{
    InitGlyphResources();
    const QImage image(QStringLiteral(":/glyphs/") + resourceName);
    // A name with no resource gives a null pixmap, and the button then draws its caption alone.
    if (image.isNull()) return QPixmap();
    QPixmap glyph = QPixmap::fromImage(image);
    // The bottom-left pixel sets the colour that the mask is built from; the image is known to be
    // non-empty here, so height() - 1 is a valid row.
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    return glyph;
}

TMyBitBtn::TMyBitBtn(QWidget* parent) : QPushButton(parent) {}

void TMyBitBtn::ApplyProperties(const QString& Caption, int Left, int Top, int Width, int Height)
{
    setFont(platform::PointFont(QStringLiteral("Arial"), 16, true));
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, colours.color(QPalette::WindowText));
    setPalette(colours);
    m_margin = 10;
    m_spacing = 10;
    setText(Caption);
    // Negative sizes are held to 0.
    setGeometry(Left, Top, std::max(Width, 0), std::max(Height, 0));
}

void TMyBitBtn::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    update();
}

void TMyBitBtn::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the frame and bevel; the glyph and
    // caption are drawn below without the style's centring.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = rect();
    const int glyphWidth = m_glyph.isNull() ? 0 : m_glyph.width();
    // The gap stands only between a glyph and a caption that are both present.
    const int gap = glyphWidth > 0 && !text().isEmpty() ? m_spacing : 0;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // With a negative margin the pair is centred: a 200-pixel button with a 32-pixel glyph, gap 10
    // and a 100-pixel caption starts at (200 - 32 - 10 - 100) / 2 = 29.
    int left = m_margin >= 0 ? m_margin : (area.width() - glyphWidth - gap - textWidth) / 2;
    // While the button is held down, glyph and caption move one pixel right and down, as on a
    // pressed face.
    const int shift = isDown() ? 1 : 0;
    if (glyphWidth > 0) {
        painter.drawPixmap(left + shift, (area.height() - m_glyph.height()) / 2 + shift, m_glyph);
        left += glyphWidth + gap;
    }
    const QRect textArea(left + shift, shift, area.width() - left, area.height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
