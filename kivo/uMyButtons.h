#pragma once

// The chapter menu's button: a bitmap button whose glyph and caption stand
// left-aligned, the glyph a fixed margin from the left edge.

#include <QPixmap>
#include <QPushButton>
#include <QString>

// A bitmap resource of the program ("EXIT", "BUBBLE_RED", "GREEN_ON", ...)
// with the colour of its bottom-left pixel made transparent, as bitmap
// buttons draw their glyphs.
QPixmap LoadGlyph(const QString& resourceName);

class TMyBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TMyBitBtn(QWidget* parent = nullptr);

    // Styles and places a menu button: Arial 16 bold in the window-text
    // colour, glyph 10 pixels from the left edge and 10 pixels before the
    // caption; then the caption, the size and the position.
    void ApplyProperties(const QString& Caption, int Left, int Top, int Width, int Height);

    void SetGlyph(const QPixmap& glyph);
    const QPixmap& Glyph() const { return m_glyph; }
    int Margin() const { return m_margin; }
    int Spacing() const { return m_spacing; }

    qint32 Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_glyph;
    int m_margin = -1;   // -1: glyph and caption centred together
    int m_spacing = 4;
};
