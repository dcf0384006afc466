/*
 * Builds the fixed-size quiz results dialog in code, with absolute pixel positions: a coloured
 * header, four sunken frames each holding a caption on the left and a large right-aligned value,
 * and a close button. ShowResults fills the values through FillResults, centres the dialog and
 * runs it modally. FillResults also tints the percentage from dark red towards green by the share
 * of right answers. Escape and Enter both end the dialog through the close button.
 */
#include "uResultDlg.h"

#include "conversions.h"
#include "fonts.h"
#include "textlabel.h"
#include "toplevel.h"
#include "forms/dialogs/glyphs.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// Null as far as this file goes: nothing here creates the dialog.
TResultsDlg* ResultsDlg = nullptr;

namespace {

using platform::PixelFont;

// The caption is placed by its top-left corner and sized to its own text by adjustSize, so its
// width follows the caption's length.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, const QFont& font)
{
    auto* label = new platform::TTextLabel(text, parent);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A value label keeps the given bounds; right alignment makes the digits end at the right edge of
// the bounds whatever their count, and its colour is set through the WindowText role.
QLabel* MakeValueLabel(QWidget* parent, const QRect& bounds, const QFont& font, const QColor& color)
{
    auto* label = new platform::TTextLabel(parent);
    label->setGeometry(bounds);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFrame* MakeBevel(QWidget* parent, const QRect& bounds)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(bounds);
    return bevel;
}

// The glyph with room after it, so that 10 pixels stand between it and the text.
QIcon GlyphWithSpacing(const QPixmap& glyph, int spacing)
{
    // A transparent strip of the given width is added after the glyph, so a 16-pixel glyph becomes
    // a 26-pixel icon.
    QPixmap padded(glyph.width() + spacing, glyph.height());
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(0, 0, glyph);
    return QIcon(padded);
}

}  // namespace

TResultsDlg::TResultsDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QString());
    platform::KeepEmptyCaption(this);
    // The size is fixed, because every child below is placed at absolute pixel positions inside
    // 346 by 308.
    setFixedSize(346, 308);
    setFont(PixelFont(QStringLiteral("Tahoma"), 12));
    const QFont captionFont = PixelFont(QStringLiteral("Tahoma"), 13);
    const QFont valueFont = PixelFont(QStringLiteral("Arial"), 27, true);

    Panel1 = new platform::TTextLabel(QStringLiteral("Результаты:"), this);
    Panel1->setGeometry(0, 0, width(), 25);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFont(PixelFont(QStringLiteral("Arial"), 15, true, true));
    Panel1->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgb(0, 128, 192); border: 1px solid black; }"));

    // The frames come first, so that the captions and values stand over them.
    Bevel1 = MakeBevel(this, QRect(0, 32, 345, 49));
    Bevel2 = MakeBevel(this, QRect(0, 88, 345, 49));
    Bevel3 = MakeBevel(this, QRect(0, 144, 345, 49));
    Bevel4 = MakeBevel(this, QRect(1, 200, 345, 49));

    Label1 = MakeLabel(this, QStringLiteral("Всего заданий:"), 8, 34, captionFont);
    Label2 = MakeLabel(this, QStringLiteral("Верно выполненных:"), 8, 90, captionFont);
    Label3 = MakeLabel(this, QStringLiteral("Неверно выполненных:"), 8, 146, captionFont);
    Label4 = MakeLabel(this, QStringLiteral("Задание выполнено на:"), 8, 202, captionFont);

    const QColor windowText = palette().color(QPalette::WindowText);
    lbTotal = MakeValueLabel(this, QRect(168, 40, 169, 33), valueFont, windowText);
    lbRight = MakeValueLabel(this, QRect(168, 96, 169, 33), valueFont, QColor(0, 128, 0));
    lbWrong = MakeValueLabel(this, QRect(168, 152, 169, 33), valueFont, QColor(128, 0, 0));
    // The percentage is drawn in a larger Verdana and its bounds start 8 pixels further left than
    // the other values.
    lbProcent = MakeValueLabel(this, QRect(160, 208, 177, 33), PixelFont(QStringLiteral("Verdana"), 32), windowText);

    bbClose = new QPushButton(QStringLiteral("Закрыть"), this);
    bbClose->setGeometry(96, 256, 153, 49);
    const QPixmap glyph = DialogGlyph(QStringLiteral("close"));
    bbClose->setIcon(GlyphWithSpacing(glyph, 10));
    // The icon size is set to the padded width, so that the icon is not scaled down and the added
    // room stays as a gap before the caption.
    bbClose->setIconSize(QSize(glyph.width() + 10, glyph.height()));
    // As the default button it is pressed by Enter, and its click accepts the dialog.
    bbClose->setDefault(true);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TResultsDlg::FillResults(qint32 Right, qint32 Total)
{
    // A zero (or negative) total gives 0 % rather than a division by zero; 3 right out of 4 gives
    // 75.
    const double p = Total > 0 ? double(Right) / double(Total) * 100.0 : 0.0;
    lbTotal->setText(platform::Format(QStringLiteral("%d"), {Total}));
    lbRight->setText(platform::Format(QStringLiteral("%d"), {Right}));
    // Counted in 64 bits, so that no pair of 32-bit counts overflows.
    lbWrong->setText(platform::Format(QStringLiteral("%d"), {qint64(Total) - qint64(Right)}));
    // Formatted with two decimals and the locale's decimal separator, e.g. "75.00%" or "75,00%".
    lbProcent->setText(platform::Format(QStringLiteral("%0.2f%%"), {p}));

    // c = p / 100 * 128, halves to the even neighbour. Right may exceed Total
    // (answer lines are counted, not questions), which puts c outside 0..128;
    // the numbers are shown as computed, and the two colour components are
    // held to 0..255.
    const double c = std::nearbyint(p / 100.0 * 128.0);
    // For 75 % c is 96 and the colour is (32, 96, 0); for 0 % it is (128, 0, 0) and for 100 % it
    // is (0, 128, 0).
    const auto component = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
    QPalette palette = lbProcent->palette();
    palette.setColor(QPalette::WindowText, QColor(component(128.0 - c), component(c), 0));
    lbProcent->setPalette(palette);
}

void TResultsDlg::ShowResults(qint32 Right, qint32 Total)
{
    FillResults(Right, Total);
    // The dialog is centred before exec, and exec blocks until the close button accepts it.
    platform::CentreOnPrimaryScreen(this);
    exec();
}

void TResultsDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape presses the close button, which closes with OK like Enter does.
    if (event->key() == Qt::Key_Escape) {
        bbClose->click();
        return;
    }
    // Every other key gets QDialog's handling, which includes Enter pressing the default button.
    QDialog::keyPressEvent(event);
}
