#include "uDeviceDlg.h"

#include "boxes.h"
#include "conversions.h"
#include "fonts.h"
#include "textlabel.h"
#include "toplevel.h"
#include "forms/dialogs/glyphs.h"
#include "uClasses.h"
#include "uLocalization.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

TDeviceDlg* DeviceDlg = nullptr;

namespace {

using platform::PixelFont;

constexpr int UpDownLowest = -32768;
constexpr int UpDownHighest = 32767;

// A value in tenths, formed exactly in extended precision: 0.35, stored just
// below 0.35, gives 3.4999..., not 3.5.
long double Tenfold(double value) { return static_cast<long double>(value) * 10.0L; }

// To the nearest whole number, halves to the even neighbour; held to the
// 32-bit range, which every position control can take.
qint32 Nearest(long double x)
{
    const long double rounded = std::nearbyintl(x);
    constexpr long double lowest = std::numeric_limits<qint32>::min();
    constexpr long double highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::clamp(rounded, lowest, highest));
}

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace

// ---- TUpDown ----

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetRange(int minimum, int maximum)
{
    m_minimum = std::clamp(minimum, UpDownLowest, UpDownHighest);
    m_maximum = std::clamp(maximum, UpDownLowest, UpDownHighest);
    m_position = std::clamp(m_position, m_minimum, std::max(m_minimum, m_maximum));
}

void TUpDown::SetPosition(int position)
{
    const int next = std::clamp(position, m_minimum, std::max(m_minimum, m_maximum));
    if (next == m_position) return;
    bool allowChange = true;
    emit ChangingEx(next, &allowChange);
    if (allowChange) m_position = next;
}

void TUpDown::Step(int delta)
{
    const int before = m_position;
    SetPosition(m_position + delta);
    if (m_position != before) emit Clicked();
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

// ---- TDeviceDlg ----

TDeviceDlg::TDeviceDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setFixedSize(128, 272);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));

    lbInstructions = new platform::TTextLabel(this);
    lbInstructions->setGeometry(8, 8, 113, 25);
    lbInstructions->setWordWrap(true);
    lbInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInstructions->setFont(PixelFont(QStringLiteral("Tahoma"), 11));

    edValue = new QLineEdit(this);
    edValue->setGeometry(8, 40, 97, 24);
    edValue->setFont(PixelFont(QStringLiteral("Fixedsys"), 13));

    UpDown = new TUpDown(this);
    UpDown->setGeometry(105, 40, 17, 24);

    tbTrack = new QSlider(Qt::Vertical, this);
    tbTrack->setGeometry(16, 72, 25, 193);
    tbTrack->setTickPosition(QSlider::NoTicks);
    tbTrack->setSingleStep(1);
    // Lowest position at the top, and the arrow keys move the thumb the way
    // they point.
    tbTrack->setInvertedAppearance(true);
    tbTrack->setInvertedControls(true);
    // A plain groove: the part above the thumb is no measure of the value.
    QPalette groove = tbTrack->palette();
    groove.setColor(QPalette::Highlight, groove.color(QPalette::Button));
    tbTrack->setPalette(groove);

    const QFont buttonFont = PixelFont(QStringLiteral("Tahoma"), 11, true);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(64, 80, 59, 25);
    BitBtn1->setFont(buttonFont);
    BitBtn1->setIcon(DialogGlyph(QStringLiteral("ok")));
    BitBtn2 = new QPushButton(QStringLiteral("Нет"), this);
    BitBtn2->setGeometry(64, 112, 59, 25);
    BitBtn2->setFont(buttonFont);
    BitBtn2->setIcon(DialogGlyph(QStringLiteral("no")));
    for (QPushButton* button : {BitBtn1, BitBtn2}) button->setIconSize(QSize(16, 16));

    setTabOrder(edValue, tbTrack);
    setTabOrder(tbTrack, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(edValue, &QLineEdit::textChanged, this, &TDeviceDlg::edValueChange);
    connect(UpDown, &TUpDown::ChangingEx, this, &TDeviceDlg::UpDownChangingEx);
    connect(UpDown, &TUpDown::Clicked, this, &TDeviceDlg::UpDownClick);
    connect(tbTrack, &QSlider::valueChanged, this, &TDeviceDlg::tbTrackChange);
    connect(tbTrack, &QSlider::sliderReleased, this, &TDeviceDlg::tbTrackChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TDeviceDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget* control : {static_cast<QWidget*>(edValue), static_cast<QWidget*>(UpDown), static_cast<QWidget*>(tbTrack)})
        control->installEventFilter(this);
}

bool TDeviceDlg::Execute(qint32 X, qint32 Y, TPassiveDevice* Device)
{
    PlaceAt(X, Y);
    LoadDevice(*Device);
    edValue->setFocus();
    edValue->selectAll();
    return exec() == QDialog::Accepted;
}

double TDeviceDlg::GetValue() const { return Value; }

void TDeviceDlg::SetInstructions(const QString& Text) { lbInstructions->setText(Text); }

// At the point, unless the window would stick out at the right or bottom
// edge of the primary screen; then it touches that edge.
void TDeviceDlg::PlaceAt(qint32 X, qint32 Y)
{
    const QMargins frame = platform::FrameMargins(this);
    const QSize outer = size().grownBy(frame);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const qint64 left = qint64(X) + outer.width() > screen.width() ? screen.width() - outer.width() : X;
    const qint64 top = qint64(Y) + outer.height() > screen.height() ? screen.height() - outer.height() : Y;
    platform::MoveFrameTo(this, QPoint(int(left), int(top)), frame);
}

void TDeviceDlg::LoadDevice(const TPassiveDevice& device)
{
    Min = device.Min;
    Max = device.Max;
    Value = device.Value;
    tMin = Nearest(Tenfold(Min));
    tMax = Nearest(Tenfold(Max));
    {
        // New bounds are no move of the thumb: the steps below set it.
        const QSignalBlocker quiet(tbTrack);
        tbTrack->setRange(tMin, tMax);
    }
    UpDown->SetRange(tMin, tMax);
    UpDown->SetPosition(Nearest(Tenfold(Value)));
    SetTrackPosition(qint64(tMin) + tMax - UpDown->Position());
    Value = double(qint64(tMin) + tMax - tbTrack->value()) / 10.0;
    SetEditText(platform::FloatToText15(Value));
}

// Held within [tMin, tMax]; a position equal to the current one runs nothing.
void TDeviceDlg::SetTrackPosition(qint64 position)
{
    tbTrack->setValue(int(std::clamp<qint64>(position, tMin, std::max(tMin, tMax))));
}

void TDeviceDlg::SetEditText(const QString& text)
{
    if (edValue->text() != text) edValue->setText(text);
}

void TDeviceDlg::tbTrackChange()
{
    Value = double(qint64(tMin) + tMax - tbTrack->value()) / 10.0;
    SetEditText(platform::FloatToText15(Value));
    UpDown->SetPosition(Nearest(Tenfold(Value)));
}

void TDeviceDlg::edValueChange()
{
    Value = platform::StrToFloatLocale(edValue->text()).value_or(0.0);
    UpDown->SetPosition(Nearest(Tenfold(Value)));
    SetTrackPosition(qint64(tMin) + tMax - UpDown->Position());
}

void TDeviceDlg::UpDownChangingEx(int newPosition, bool* allowChange)
{
    *allowChange = true;
    SetTrackPosition(qint64(tMin) + tMax - newPosition);
}

void TDeviceDlg::UpDownClick() { UpDown->resize(UpDown->width(), edValue->height()); }

void TDeviceDlg::BitBtn1Click()
{
    const std::optional<double> number = platform::StrToFloatLocale(edValue->text());
    if (!number) {
        ShowNumberError();
        return;
    }
    Value = *number;
    if (Value < Min || Value > Max) {
        ShowNumberError();
        return;
    }
    accept();
}

void TDeviceDlg::ShowNumberError()
{
    platform::MessageBoxOk(this, LoadResText(resNumberInputError), LoadResText(resAttentionCaption),
                           platform::BoxIcon::Error);
    edValue->setFocus();
}

// The form sees the keys of the edit box, the up-down and the track bar
// first: Enter there is taken from the control and confirms like "OK"; the
// release of a key on the track bar ends a key press on it, which brings the
// text in line with the thumb.
bool TDeviceDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
        BitBtn1Click();
        return true;
    }
    if (watched == tbTrack && event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        tbTrackChange();
    return QDialog::eventFilter(watched, event);
}
