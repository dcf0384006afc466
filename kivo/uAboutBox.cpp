/*
 * Builds the about box as a fixed-size tool window with three tab pages down its right edge and an
 * OK button below them. The constructor lays out the pages, then makes the dialog an event filter
 * on every child it has created. The callers fill the lab title, author line and description
 * before calling ShowAbout. ShowAbout picks the first page, re-fits the author line, centres the
 * box and runs it modally. Enter or Escape accept the box from any control, and the second page's
 * button opens the licence file.
 */
#include "uAboutBox.h"

#include "fonts.h"
#include "textlabel.h"
#include "toplevel.h"
#include "forms/dialogs/glyphs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

// The one shared instance: main creates it after a successful start-up and sets it back to null
// when the event loop ends.
TAboutDlg* AboutDlg = nullptr;

namespace {

using platform::PixelFont;

// The font is set before adjustSize, so the label is fitted to the text in this font rather than
// in the page's font.
QLabel* MakeLabel(QWidget* page, const QString& text, QPoint at, const QFont& font)
{
    auto* label = new platform::TTextLabel(text, page);
    label->setFont(font);
    label->move(at);
    label->adjustSize();
    return label;
}

// The picture keeps the given bounds and shows the resource glyph of that name.
QLabel* MakePicture(QWidget* page, const QString& glyph, const QRect& bounds)
{
    auto* picture = new platform::TTextLabel(page);
    picture->setGeometry(bounds);
    picture->setPixmap(DialogGlyph(glyph));
    return picture;
}

// A borderless read-only text on the page's face colour that takes no focus
// and shows only what fits.
QPlainTextEdit* MakeNote(QWidget* page, const QRect& bounds, const QFont& font)
{
    auto* note = new QPlainTextEdit(page);
    note->setGeometry(bounds);
    note->setFont(font);
    note->setReadOnly(true);
    note->setFrameShape(QFrame::NoFrame);
    note->setFocusPolicy(Qt::NoFocus);
    note->setTextInteractionFlags(Qt::NoTextInteraction);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    note->viewport()->setCursor(Qt::ArrowCursor);
    // With no document margin, the text starts at the note's own corner and lines up with the
    // labels placed by coordinates.
    note->document()->setDocumentMargin(0);
    QPalette palette = note->palette();
    // Base takes the Button colour, the same role the pages fill their background with, so the
    // note does not show as a white box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    note->setPalette(palette);
    return note;
}

// Return is the main keyboard key and Enter is the keypad key, so both count.
bool IsEnterOrEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
}

}  // namespace

TAboutDlg::TAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Авторство"));
    // The height of 267 holds the 233-high tab widget and the 30-high OK row that starts at y 233.
    setFixedSize(360, 267);
    setFont(PixelFont(QStringLiteral("Tahoma"), 13));

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(0, 0, 360, 233);
    PageControl1->setTabPosition(QTabWidget::East);
    PageControl1->tabBar()->setFont(PixelFont(QStringLiteral("Tahoma"), 7));
    // The pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them.
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Лабораторная"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Программа"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Компоненты"));
    // The pages carry the window's face colour, like the memos on them.
    for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3}) {
        page->setAutoFillBackground(true);
        page->setBackgroundRole(QPalette::Button);
    }
    // The pages are filled before the filter loop at the end of the constructor, so every control
    // built here gets the filter; a control added later would not.
    BuildLabPage();
    BuildProgramPage();
    BuildComponentsPage();

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(258, 233, 97, 30);
    BitBtn1->setFont(PixelFont(QStringLiteral("Tahoma"), 19, true));
    BitBtn1->setIcon(DialogGlyph(QStringLiteral("ok")));
    BitBtn1->setIconSize(QSize(18, 18));
    // As the default button it also takes Enter when no filter intervenes.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    // The form sees every key before the focused control.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TAboutDlg::BuildLabPage()
{
    Image1 = MakePicture(TabSheet1, QStringLiteral("emblem"), QRect(8, 8, 90, 90));
    // Label1 starts empty and the caller supplies the lab title; long titles wrap inside the fixed
    // 225 by 89 box.
    Label1 = new platform::TTextLabel(TabSheet1);
    Label1->setGeometry(104, 8, 225, 89);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFont(PixelFont(QStringLiteral("Tahoma"), 19, true));
    Bevel1 = new QFrame(TabSheet1);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(8, 96, 318, 2);
    // The author label is created empty, so this first fit has no text to measure; ShowAbout fits
    // it again once the caller has set its text.
    Label2 = MakeLabel(TabSheet1, QString(), QPoint(16, 104), PixelFont(QStringLiteral("Tahoma"), 13, true));
    Memo1 = MakeNote(TabSheet1, QRect(13, 120, 314, 73), PixelFont(QStringLiteral("Tahoma"), 13));
}

void TAboutDlg::BuildProgramPage()
{
    Image2 = MakePicture(TabSheet2, QStringLiteral("board"), QRect(2, 1, 100, 100));
    Label3 = new platform::TTextLabel(QStringLiteral("Kivo"), TabSheet2);
    Label3->setGeometry(105, 0, 161, 73);
    Label3->setFont(PixelFont(QStringLiteral("Tahoma"), 64, true, true));
    Label4 = MakeLabel(TabSheet2, QStringLiteral("Версия 1.1 / EDFA"), QPoint(240, 0), PixelFont(QStringLiteral("Tahoma"), 11));
    Label6 = MakeLabel(TabSheet2, QStringLiteral("Kivora"), QPoint(222, 65), PixelFont(QStringLiteral("Arial"), 13, true, true));
    Label5 = MakeLabel(TabSheet2, QStringLiteral("Сборка для Linux на Qt 6 и libzip"), QPoint(8, 106),
                       PixelFont(QStringLiteral("Tahoma"), 11));
    mLicenseNote = MakeNote(TabSheet2, QRect(8, 124, 318, 60), PixelFont(QStringLiteral("Tahoma"), 11));
    mLicenseNote->setPlainText(QStringLiteral(
        "Kivo — виртуальная лабораторная оболочка; распространяется свободно для учебных целей. "
        "Программа предоставляется «как есть», без каких-либо гарантий. "
        "Полный текст — в файле license.txt рядом с программой."));
    Button1 = new QPushButton(QStringLiteral("Текст лицензии (LICENSE.TXT)"), TabSheet2);
    Button1->setGeometry(8, 190, 220, 25);
    Button1->setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    connect(Button1, &QPushButton::clicked, this, &TAboutDlg::Button1Click);
}

void TAboutDlg::BuildComponentsPage()
{
    Label7 = new platform::TTextLabel(QStringLiteral("В Kivo использованы следующие программные компоненты:"), TabSheet3);
    Label7->setGeometry(4, 3, 324, 33);
    Label7->setWordWrap(true);
    // Only the heading is underlined; the entry titles below use the same bold font without the
    // underline.
    QFont underlined = PixelFont(QStringLiteral("Tahoma"), 13, true);
    underlined.setUnderline(true);
    Label7->setFont(underlined);
    const QFont title = PixelFont(QStringLiteral("Tahoma"), 13, true);
    const QFont notice = PixelFont(QStringLiteral("Tahoma"), 11);
    Label8 = MakeLabel(TabSheet3, QStringLiteral("HTML Components v. 9.0"), QPoint(24, 40), title);
    Label9 = MakeLabel(TabSheet3, QStringLiteral("© 1995-2002 L. David Baldwin; здесь: Qt WebEngine"), QPoint(24, 56), notice);
    Label10 = MakeLabel(TabSheet3, QStringLiteral("ZipTV v. 4.8"), QPoint(24, 88), title);
    Label11 = MakeLabel(TabSheet3, QStringLiteral("© 2002 Carl Bunton, Microchip Systems; здесь: libzip"), QPoint(24, 104), notice);
}

int TAboutDlg::ShowAbout()
{
    PageControl1->setCurrentWidget(TabSheet1);
    Label2->adjustSize();  // the author line is sized to its text
    // Focus moves to OK only on the first showing; later showings keep whichever control had focus
    // when the box last closed.
    if (!m_shownBefore) BitBtn1->setFocus();
    m_shownBefore = true;
    // The box is centred again on each showing, before exec makes it visible.
    platform::CentreOnPrimaryScreen(this);
    // Returns Accepted for OK, Enter or Escape; closing from the title bar goes through QDialog's
    // reject.
    return exec();
}

// The licence text next to the program's executable, whatever the current
// directory; the answer of the desktop is not examined.
void TAboutDlg::Button1Click()
{
    // The path is built from the executable's folder, so the current directory of the process does
    // not matter.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Enter and Escape close the box with OK wherever they are pressed; the key
// still goes on to the focused control.
bool TAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsEnterOrEscape(static_cast<QKeyEvent*>(event))) accept();
    return QDialog::eventFilter(watched, event);
}

void TAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // These are keys that reach the dialog itself; accepting here stops QDialog's own handling,
    // which would turn Escape into a reject.
    if (IsEnterOrEscape(event)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
