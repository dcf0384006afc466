#include "uMyControls.h"

#include "fonts.h"

#include <QPainter>
#include <QPen>

// ---- TDevLabel ----

TDevLabel::TDevLabel(QWidget* parent) : TTextLabel(parent) {}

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
    TTextLabel::enterEvent(event);
    if (m_hoverColours) MouseEnterRed();
}

void TDevLabel::leaveEvent(QEvent* event)
{
    TTextLabel::leaveEvent(event);
    if (m_hoverColours) MouseLeaveBlack();
}

// ---- TDevEdit ----

TDevEdit::TDevEdit(QWidget* parent) : QLineEdit(parent) {}

void TDevEdit::ApplyProperties()
{
    setFont(platform::PointFont(QStringLiteral("Fixedsys"), 10));
    // Flat and white all over, the text inside a one-pixel border that the
    // box paints itself: a style sheet of its own would cost every box a
    // style of its own, and a workbench has many boxes.
    setFrame(false);
    setContentsMargins(1, 1, 1, 1);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
    m_border = true;
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
}

void TDevEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!m_border) return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
