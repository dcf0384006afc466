#include "uMyControls.h"

#include "fonts.h"

#include <QPainter>
#include <QPen>

// ---- TDevLabel ----

TDevLabel::TDevLabel(QWidget* parent) : QLabel(parent) {}

void TDevLabel::ApplyProperties()
{
    m_hoverColours = true;
    setFont(platform::PointFont(QStringLiteral("Tahoma"), 10, true));
    SetTextColor(Qt::black);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
}

void TDevLabel::MouseEnterRed() { SetTextColor(Qt::red); }

void TDevLabel::MouseLeaveBlack() { SetTextColor(Qt::black); }

void TDevLabel::SetTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TDevLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (m_hoverColours) MouseEnterRed();
}

void TDevLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (m_hoverColours) MouseLeaveBlack();
}

// ---- TDevEdit ----

TDevEdit::TDevEdit(QWidget* parent) : QLineEdit(parent) {}

void TDevEdit::ApplyProperties()
{
    setFont(platform::PointFont(QStringLiteral("Fixedsys"), 10));
    // Flat, with a thin single border; the text in the window-text colour.
    setFrame(false);
    setStyleSheet(QStringLiteral("TDevEdit { border: 1px solid black; background: white; }"));
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
}

// ---- TDevShape ----

TDevShape::TDevShape(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TDevShape::ApplyProperties()
{
    setMouseTracking(true);
    setVisible(true);
    HideIt();
}

void TDevShape::HideIt() { SetFrameShown(false); }

void TDevShape::ShowIt() { SetFrameShown(true); }

void TDevShape::SetFrameShown(bool shown)
{
    if (m_frameShown == shown) return;
    m_frameShown = shown;
    update();
}

void TDevShape::paintEvent(QPaintEvent*)
{
    if (!m_frameShown) return;
    constexpr int penWidth = 3;
    QPainter painter(this);
    QPen pen(Qt::black, penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen centred on this rectangle keeps all three pixels inside the bounds.
    const QRectF inner = QRectF(rect()).adjusted(penWidth / 2.0, penWidth / 2.0, -penWidth / 2.0, -penWidth / 2.0);
    painter.drawRect(inner);
}
