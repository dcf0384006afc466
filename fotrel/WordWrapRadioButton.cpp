/*
 * Paints a radio button by hand so its caption can wrap. The style's own round indicator is drawn
 * at the left edge, and the caption fills the rest of the button. The focus frame is drawn only
 * around the area the wrapped text takes. hitButton makes the whole rectangle clickable.
 */
#include "WordWrapRadioButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace fotrel {

namespace {

constexpr int CaptionGap = 4;  // between the indicator and the caption

}  // namespace

void TWordWrapRadioButton::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);

    const int indicatorWidth = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this);
    QStyleOptionButton indicator = option;
    // The indicator is centred vertically: a 41-pixel button with a 13-pixel indicator puts its
    // top at 14.
    indicator.rect = QRect(0, (height() - indicatorHeight) / 2, indicatorWidth, indicatorHeight);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &painter, this);

    const QRect captionRect = rect().adjusted(indicatorWidth + CaptionGap, 0, 0, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The same flags as the drawText call, so this is the area the wrapped lines cover.
    const QRect drawn = painter.boundingRect(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Widened one pixel each side but clipped to the button, so the frame never leaves the
        // widget.
        focus.rect = drawn.adjusted(-1, 0, 1, 0).intersected(rect());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// Any point inside the widget counts, including blank space beside a short caption.
bool TWordWrapRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace fotrel
