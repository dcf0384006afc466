#include "Unit1.h"

#include "QuestionBank.h"
#include "Unit2.h"
#include "WordWrapRadioButton.h"

#include "boxes.h"
#include "errors.h"
#include "fonts.h"
#include "guard.h"
#include "toplevel.h"
#include "webbrowser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace fotrel {

TForm1* Form1 = nullptr;

namespace {

// The window's outer size is 831 x 576; the client area is that less a
// 4-pixel sizeable border on each side and a 19-pixel caption.
constexpr QPoint WindowPosition(7, 6);
constexpr QSize ClientSize(823, 549);

constexpr int BrowserHeight = 497;
constexpr int PageWidth = 640;
constexpr int WorkPageCount = 8;

const QColor WindowColour(153, 189, 219);
const QColor DesktopColour(58, 110, 165);   // the system's desktop colour
const QColor HotLightColour(0, 102, 204);   // the system's hot-tracking colour
const QColor NavyColour(0, 0, 128);

const char* const Greeting =
    "Добрый день! Вас приветствует программа лабораторной работы "
    "\"Изучение конструкций, принипа действия и характеристик излучателей ВОСП\"";

template <typename Widget>
Widget* place(Widget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* speedButton(QWidget* panel, int top, const char* caption)
{
    auto* button = place(new QPushButton(QString::fromUtf8(caption), panel), 16, top, 137, 49);
    button->setFocusPolicy(Qt::NoFocus);  // speed buttons are pressed with the mouse only
    return button;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Лабораторная работа"));
    setWindowIcon(QIcon(QStringLiteral(":/fotrel/fotrel.xpm")));
    move(WindowPosition);
    resize(ClientSize);
    setFont(platform::PixelFont(QStringLiteral("MS Sans Serif"), 11));
    createControls();
    stackControls();
    connectHandlers();
    qApp->installEventFilter(this);
    platform::EnterPressesFocusedButton(this);
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::createControls()
{
    Panel1 = place(new QFrame(this), 8, 8, 169, 497);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAutoFillBackground(true);
    setColour(Panel1, QPalette::Window, DesktopColour);
    SpeedButton2 = speedButton(Panel1, 16, "Выбор варианта");
    SpeedButton3 = speedButton(Panel1, 80, "Теория");
    SpeedButton4 = speedButton(Panel1, 144, "Допуск");
    SpeedButton5 = speedButton(Panel1, 208, "Выполнение");
    SpeedButton6 = speedButton(Panel1, 272, "Выход");
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    SpeedButton5->setEnabled(false);

    RadioGroup1 = place(new QGroupBox(QStringLiteral("Варианты ответов"), this), 216, 184, 593, 273);
    RadioButton1 = place(new TWordWrapRadioButton(this), 224, 200, 577, 41);
    RadioButton2 = place(new TWordWrapRadioButton(this), 224, 256, 577, 41);
    RadioButton3 = place(new TWordWrapRadioButton(this), 224, 312, 577, 41);
    RadioButton4 = place(new TWordWrapRadioButton(this), 224, 360, 577, 49);
    RadioButton5 = place(new TWordWrapRadioButton(this), 224, 408, 577, 41);

    WebBrowser1 = place(new platform::TWebBrowser(this), 176, 8, 1, BrowserHeight);

    StaticText1 = place(new QLabel(this), 192, 8, 617, 161);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setFont(platform::PixelFont(QStringLiteral("Arial"), 19));
    setColour(StaticText1, QPalette::WindowText, HotLightColour);

    BitBtn1 = place(new QPushButton(this), 552, 472, 129, 33);
    SpeedButton1 = place(new QPushButton(this), 624, 320, 177, 65);
    SpeedButton1->setFlat(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setFont(platform::PixelFont(QStringLiteral("Arial"), 24, true));
    setColour(SpeedButton1, QPalette::ButtonText, NavyColour);
    SpeedButton1->hide();
    BitBtn2 = place(new QPushButton(this), 440, 512, 153, 25);
    BitBtn3 = place(new QPushButton(this), 264, 512, 145, 25);

    setQuizVisible(false);
    BitBtn2->hide();
    BitBtn3->hide();
}

// Later controls lie above earlier ones: the full-width page covers the quiz
// frame and the radio buttons, and lies below the text area.
void TForm1::stackControls()
{
    for (QWidget* control : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(BitBtn2),
                             static_cast<QWidget*>(Panel1), static_cast<QWidget*>(RadioGroup1)})
        control->raise();
    for (QRadioButton* button : radioButtons()) button->raise();
    for (QWidget* control : {static_cast<QWidget*>(WebBrowser1), static_cast<QWidget*>(StaticText1),
                             static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn3)})
        control->raise();
}

void TForm1::connectHandlers()
{
    const auto on = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
    };
    on(SpeedButton2, &TForm1::SpeedButton2Click);
    on(SpeedButton3, &TForm1::SpeedButton3Click);
    on(SpeedButton4, &TForm1::SpeedButton4Click);
    on(SpeedButton5, &TForm1::SpeedButton5Click);
    on(SpeedButton6, &TForm1::SpeedButton6Click);
    on(BitBtn1, &TForm1::SpeedButton1Click);
    on(SpeedButton1, &TForm1::SpeedButton1Click);
    on(BitBtn2, &TForm1::BitBtn2Click);
    on(BitBtn3, &TForm1::BitBtn3Click);
}

void TForm1::FormCreate()
{
    WebBrowser1->SetVisible(false);
    setColour(this, QPalette::Window, WindowColour);
    StaticText1->setText(QString::fromUtf8(Greeting));
    BitBtn1->setText(QStringLiteral("Далее"));
    BitBtn2->setText(QStringLiteral("Вперед"));
    BitBtn3->setText(QStringLiteral("Назад"));
}

// Sees every object's events: a key is taken only on its way to the focused
// control of this window, or to the window itself when no control has the
// focus; nothing is asked of the other receivers, some of which (the web
// view's own items) cannot be examined safely.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    QWidget* focused = focusWidget();
    if (watched != this && (!focused || watched != focused)) return false;
    return FormKeyPress(focused, *static_cast<QKeyEvent*>(event));
}

bool TForm1::FormKeyPress(QWidget* /*focused*/, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Escape) return false;
    close();
    return true;
}

QList<QRadioButton*> TForm1::radioButtons() const
{
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5};
}

QList<QWidget*> TForm1::quizControls() const
{
    return {RadioGroup1, RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, BitBtn1};
}

void TForm1::setQuizVisible(bool visible)
{
    for (QWidget* control : quizControls()) control->setVisible(visible);
}

void TForm1::setBrowserWidth(int width) { WebBrowser1->resize(width, BrowserHeight); }

// Pages are read from the folder "web" under the directory that is current
// at the moment of the click; they may load the files of that folder only.
// A current directory that is gone (deleted while the program runs) names no
// folder: the navigation is refused.
void TForm1::navigateToPage(const QString& fileName)
{
    const QString current = QDir::currentPath();
    if (current.isEmpty() || !QFileInfo(current).isDir())
        throw platform::Exception(QStringLiteral("Текущая папка программы недоступна: страница \"%1\" не открыта")
                                      .arg(fileName));
    const QString pages = current + QStringLiteral("/web");
    WebBrowser1->SetPageFolder(pages);
    WebBrowser1->Navigate(pages + u'/' + fileName);
}

// Work pages run from 1 to 8: "Вперед" shows on every page but the last,
// "Назад" on every page but the first. The number and the buttons change
// with a page that the browser was sent to only, so after a refused
// navigation they still tell the page on display, and the number never
// leaves the pages there are.
void TForm1::showWorkPage(int page)
{
    if (page < 1 || page > WorkPageCount) return;
    navigateToPage(QString::number(page) + QStringLiteral(".htm"));
    PageNo = page;
    BitBtn2->setVisible(page < WorkPageCount);
    BitBtn3->setVisible(page > 1);
}

void TForm1::SpeedButton2Click()
{
    setBrowserWidth(0);
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(true);
    setQuizVisible(false);
    BitBtn2->hide();
    BitBtn3->hide();
    Form2->exec();
}

void TForm1::SpeedButton3Click()
{
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(true);
    setQuizVisible(false);
    BitBtn2->hide();
    BitBtn3->hide();
    WebBrowser1->SetVisible(true);
    StaticText1->hide();
    navigateToPage(QStringLiteral("для лабы.htm"));
    setBrowserWidth(PageWidth);
}

void TForm1::SpeedButton4Click()
{
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    SpeedButton5->setEnabled(true);
    setBrowserWidth(1);
    WebBrowser1->LeavePage();
    BitBtn2->hide();
    BitBtn3->hide();
    StaticText1->show();
    if (VariantNo < 1 || VariantNo > VariantCount) {
        platform::ShowMessage(QStringLiteral("Выберите вариант"));
        return;
    }
    showQuestion(1);
    setQuizVisible(true);
    QuestionNo = 1;
    Score = 0;
}

void TForm1::showQuestion(int position)
{
    StaticText1->setText(QuestionCaption(VariantNo, position));
    const TQuestion& question = PlannedQuestion(VariantNo, position);
    const QList<QRadioButton*> buttons = radioButtons();
    for (int i = 0; i < AnswerCount; ++i) buttons[i]->setText(QString::fromUtf8(question.answers[i]));
}

void TForm1::SpeedButton1Click()
{
    if (radioButtons()[PlannedQuestion(VariantNo, QuestionNo).right - 1]->isChecked()) ++Score;
    ++QuestionNo;
    if (QuestionNo <= PlanLength) {
        showQuestion(QuestionNo);
        return;
    }
    StaticText1->setText(QStringLiteral("Вы набрали %1 правильных ответов из 10. Представте результаты допуска преподавателю")
                             .arg(Score));
    setQuizVisible(false);
}

void TForm1::SpeedButton5Click()
{
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    SpeedButton5->setEnabled(false);
    setQuizVisible(false);
    StaticText1->hide();
    setBrowserWidth(PageWidth);
    navigateToPage(QStringLiteral("1.htm"));
    BitBtn2->show();
    PageNo = 1;
}

void TForm1::SpeedButton6Click() { close(); }

void TForm1::BitBtn2Click() { showWorkPage(PageNo + 1); }

void TForm1::BitBtn3Click() { showWorkPage(PageNo - 1); }

}  // namespace fotrel
