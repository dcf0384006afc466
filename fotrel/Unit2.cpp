#include "Unit2.h"

#include "Unit1.h"

#include "boxes.h"
#include "conversions.h"
#include "fonts.h"
#include "guard.h"
#include "toplevel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fotrel {

TForm2* Form2 = nullptr;

namespace {

// The window's outer size is 365 x 120; the client area is that less a
// 4-pixel sizeable border on each side and a 19-pixel caption.
constexpr QPoint WindowPosition(404, 210);
constexpr QSize ClientSize(357, 93);

constexpr int LowestVariant = 1;
constexpr int HighestVariant = 10;

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Выбор варианта"));
    move(WindowPosition);
    resize(ClientSize);
    setFont(platform::PixelFont(QStringLiteral("MS Sans Serif"), 11));

    Label1 = new QLabel(QStringLiteral("Введите номер варианта (от 1 до 10)"), this);
    // A label fits its text, as the design's 186 x 13 fits it in the design font.
    Label1->move(16, 8);
    Label1->adjustSize();
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(56, 32, 145, 21);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(216, 32, 97, 25);
    Button1->setAutoDefault(false);  // Enter in the edit box does not press it
    platform::EnterPressesFocusedButton(this);  // Enter on the button itself does
    connect(Button1, &QPushButton::clicked, this, [this] { platform::Guarded([this] { Button1Click(); }); });

    Form2 = this;
    FormCreate();
}

TForm2::~TForm2()
{
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(187, 198, 145));
    setPalette(colours);
}

void TForm2::FormShow() { Edit1->clear(); }

void TForm2::Button1Click()
{
    const std::optional<qint32> number = platform::StrToIntStrict(Edit1->text());
    if (!number) {
        platform::ShowMessage(QStringLiteral("Введите целое число!"));
        return;
    }
    if (*number < LowestVariant || *number > HighestVariant) {
        platform::ShowMessage(QStringLiteral("Введите число в диапазоне от 1 до 10!"));
        return;
    }
    Form1->VariantNo = *number;
    accept();
    Form1->StaticText1->setText(QStringLiteral("Ваш вариант ") + QString::number(*number));
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// The window system's close ends the dialog without a number.
void TForm2::closeEvent(QCloseEvent* event)
{
    done(QDialog::Rejected);
    event->accept();
}

// Escape and Enter get no dialog meaning here.
void TForm2::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

}  // namespace fotrel
