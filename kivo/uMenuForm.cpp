/*
 * Runs the shell's main window, a stack of three pages: the chapter menu, an HTML view for
 * information and quiz chapters, and the laboratory workbench for experiment chapters. At start-up
 * the HTML view is created, then the lab package is opened, either as a description file in a
 * folder or as a zip archive unpacked into a private run folder. The lab is then loaded into the
 * global LabWork and a menu button is built for each chapter. Page Show events and the workbench's
 * mouse events arrive through one event filter. Chapter state lives in LabWork, and DeviceControls
 * mirrors the current experiment's device list index by index. Leaving the window deletes the lab
 * and removes every unpacked file.
 */
#include "uMenuForm.h"

#include "boxes.h"
#include "conversions.h"
#include "errors.h"
#include "fonts.h"
#include "guard.h"
#include "htmlview.h"
#include "labfiles.h"
#include "random.h"
#include "tempfolder.h"
#include "textlabel.h"
#include "toplevel.h"
#include "pictures.h"
#include "uAboutBox.h"
#include "uDeviceDlg.h"
#include "uLocalization.h"
#include "uMyControls.h"
#include "uResultDlg.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// Set by the constructor and cleared by the destructor only while it still points at that window.
TMainForm* MainForm = nullptr;
// Null until LoadLab succeeds, and null again after FormDestroy; a failed start leaves it null.
TLabWork* LabWork = nullptr;
// One button per chapter at the chapter's index, then the exit button last, so the vector holds
// Count() + 1 entries.
QVector<TMyBitBtn*> MenuButtons;
// Entry i holds the control for device i of the current experiment, or null when the device has no
// control kind.
QVector<QWidget*> DeviceControls;

namespace {

const QColor ColourA(0, 128, 192);
const QColor Navy(0, 0, 128);
const QColor Gray(128, 128, 128);
const QColor PaleBlue(236, 249, 255);
const QColor ProductWord(128, 0, 255);

// The size at which every page is laid out by hand; anchors and centring then measure growth from
// these numbers.
constexpr int DesignClientWidth = 793;
constexpr int DesignClientHeight = 601;
constexpr int WarmUpLimit = 1000;  // ms: the longest that the HTML page's warm-up may take

// Keeps a child at its design distances from the parent's edges named by its
// anchors as the parent is resized; with no anchor the child keeps its size
// and its centre moves with the parent's centre.
class TAnchorKeeper : public QObject {
public:
    // Records the child's geometry and the parent's size at this moment as the design. Anchor must
    // therefore be called after the child has its final design geometry. The keeper is parented to
    // the child and dies with it.
    TAnchorKeeper(QWidget* child, Qt::Edges anchors)
        : QObject(child), m_child(child), m_anchors(anchors), m_design(child->geometry()),
          m_parentSize(child->parentWidget()->size())
    {
        child->parentWidget()->installEventFilter(this);
    }

protected:
    // Returns false so that the parent still receives and handles its own resize.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) follow(m_child->parentWidget()->size());
        return false;
    }

private:
    // Always starts again from the design rectangle and the total change in size, so repeated
    // resizes never add up rounding errors.
    void follow(const QSize& size)
    {
        const int dx = size.width() - m_parentSize.width();
        const int dy = size.height() - m_parentSize.height();
        QRect r = m_design;
        place(r, dx, Qt::LeftEdge, Qt::RightEdge, true);
        place(r, dy, Qt::TopEdge, Qt::BottomEdge, false);
        m_child->setGeometry(r);
    }

    // Both anchors stretch the length (never below 0); the far anchor alone moves the child by the
    // whole delta; neither anchor moves it by half the delta; the near anchor alone leaves it in
    // place. Example: left 80 in a parent grown from 793 to 993 gives 180 with no anchor and 280
    // with only the right anchor.
    void place(QRect& r, int delta, Qt::Edge first, Qt::Edge second, bool horizontal) const
    {
        const bool a = m_anchors & first, b = m_anchors & second;
        int pos = horizontal ? r.left() : r.top();
        int len = horizontal ? r.width() : r.height();
        if (a && b) len = std::max(0, len + delta);
        else if (b) pos += delta;
        else if (!a) pos += delta / 2;
        if (horizontal) r = QRect(pos, r.top(), len, r.height());
        else r = QRect(r.left(), pos, r.width(), len);
    }

    QWidget* m_child;
    Qt::Edges m_anchors;
    QRect m_design;
    QSize m_parentSize;
};

// Stretches a child in both directions with its parent.
constexpr Qt::Edges AllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

// The keeper owns itself through the child, so no pointer needs to be kept.
void Anchor(QWidget* child, Qt::Edges anchors) { new TAnchorKeeper(child, anchors); }

// adjustSize after font and text gives the label its natural size; callers that want wrapping or
// centring set a geometry afterwards.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& colour, int left, int top)
{
    auto* label = new platform::TTextLabel(text, parent);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A caption strip: a sunken static text across the top of its frame.
QLabel* MakeCaptionStrip(QWidget* frame, const QString& text)
{
    auto* strip = new platform::TTextLabel(text, frame);
    strip->setFont(platform::PointFont(QStringLiteral("Arial"), 10, true, true));
    strip->setAlignment(Qt::AlignCenter);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    strip->setAutoFillBackground(true);
    QPalette colours = strip->palette();
    colours.setColor(QPalette::Window, ColourA);
    colours.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(colours);
    // An 8-pixel margin on each side; anchored left, top and right, the strip keeps those margins
    // as the frame widens.
    strip->setGeometry(8, 6, frame->width() - 16, 20);
    Anchor(strip, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    return strip;
}

// Panels carry their colour and bevels themselves rather than using style sheets; paintEvent draws
// them.
TPanel* MakePanel(QWidget* parent, const QRect& geometry, const QColor& colour, TPanel::TBevel outer,
                  TPanel::TBevel inner)
{
    auto* panel = new TPanel(parent);
    panel->setGeometry(geometry);
    panel->SetColor(colour);
    panel->SetBevels(outer, inner);
    return panel;
}

// Placed at top 32, below the caption strip, which ends at 26; only the left position differs
// between buttons.
QToolButton* MakeActionButton(QWidget* parent, const QString& caption, const QString& glyph, int left)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(QIcon(LoadGlyph(glyph)));
    button->setIconSize(QSize(50, 50));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFont(platform::PointFont(QStringLiteral("Tahoma"), 8, true));
    button->setGeometry(left, 32, 97, 89);
    return button;
}

}  // namespace

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(QWidget* parent) : QWidget(parent), m_colour(palette().color(QPalette::Button)) {}

// update() schedules a repaint, so the colour takes effect on the next paint.
void TPanel::SetColor(const QColor& colour)
{
    m_colour = colour;
    update();
}

void TPanel::SetBevels(TBevel outer, TBevel inner)
{
    m_outer = outer;
    m_inner = inner;
    update();
}

// Turning the border on changes its width, so the client area is placed again before the repaint.
void TPanel::SetSingleBorder(bool flat)
{
    m_border = true;
    m_flatBorder = flat;
    PlaceClientArea();
    update();
}

// Created on first use only. Children put into it sit inside the border and are moved with it when
// the panel resizes.
QWidget* TPanel::ClientArea()
{
    if (!m_clientArea) {
        m_clientArea = new QWidget(this);
        PlaceClientArea();
    }
    return m_clientArea;
}

// 0 without a border, 1 for the flat single ring, 2 for the sunken double ring, matching the rings
// that paintEvent draws.
int TPanel::BorderWidth() const
{
    if (!m_border) return 0;
    return m_flatBorder ? 1 : 2;
}

// Does nothing until ClientArea has created the area.
void TPanel::PlaceClientArea()
{
    const int border = BorderWidth();
    if (m_clientArea) m_clientArea->setGeometry(rect().marginsRemoved(QMargins(border, border, border, border)));
}

void TPanel::resizeEvent(QResizeEvent*) { PlaceClientArea(); }

void TPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

// Each edge call draws a one-pixel frame and then shrinks r by one, so border, outer bevel and
// inner bevel nest inward. A sunken border with two bevels uses 4 pixels of rings, and the caption
// is centred inside what remains.
void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, m_colour);
    const QColor light = Qt::white, shadow = palette().color(QPalette::Dark), dark = palette().color(QPalette::Shadow);
    auto edge = [&](const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    auto bevel = [&](TBevel kind) {
        if (kind == bvRaised) edge(light, shadow);
        else if (kind == bvLowered) edge(shadow, light);
    };
    // A flat border is one dark ring. Otherwise the sunken border is two rings, shadow over light
    // and then dark over midlight.
    if (m_border && m_flatBorder) edge(dark, dark);
    else if (m_border) {
        edge(shadow, light);
        edge(dark, palette().color(QPalette::Midlight));
    }
    bevel(m_outer);
    bevel(m_inner);
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}

// Fires only when the left button is released inside the panel, so dragging out before releasing
// cancels the click, as with a button.
void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

// ---------------------------------------------------------------- TMainForm

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // Set first so that code run from FormCreate below already finds the window through the
    // global.
    MainForm = this;
    resize(DesignClientWidth, DesignClientHeight);
    // A window with a single border: shown maximized, it takes no new size
    // from a drag of its frame. Enter presses the focused button, as Space.
    platform::FixSizeOutsideMaximized(this);
    platform::EnterPressesFocusedButton(this);
    Pages = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pages);
    CreateMenuPage();
    CreateHTMLPage();
    CreateLabPage();
    // The pages' Show events drive tsMenuShow, tsHTMLShow and tsLabShow through eventFilter.
    for (QWidget* page : {tsMenu, tsHTML, tsLab}) page->installEventFilter(this);
    // Each file the unzipper finishes goes into FExtractedFiles, the list FormDestroy deletes at
    // exit.
    UnZipper.OnEnd = [this](const QString& fileName) { UnZipperEnd(fileName); };
    // Runs last because it needs all three pages and their panels.
    FormCreate(arguments);
}

// Teardown runs before the global is cleared, while MainForm still names this window.
TMainForm::~TMainForm()
{
    FormDestroy();
    if (MainForm == this) MainForm = nullptr;
}

// Lays out the menu page by absolute position; its buttons are added later by CreateMenuButtons,
// once a lab is loaded.
void TMainForm::CreateMenuPage()
{
    tsMenu = new QWidget;
    tsMenu->setObjectName(QStringLiteral("Menu"));
    tsMenu->resize(DesignClientWidth, DesignClientHeight);
    Pages->addWidget(tsMenu);

    // Covers the whole page and, anchored on all edges, keeps covering it.
    panBackground = MakePanel(tsMenu, tsMenu->rect(), Navy, TPanel::bvNone, TPanel::bvNone);
    panBackground->SetSingleBorder();
    Anchor(panBackground, AllEdges);
    lblBackgroundTitle = MakeLabel(panBackground, QStringLiteral("Kivo"),
                                   platform::PointFont(QStringLiteral("Arial"), 28, true, true), ProductWord, 8, 5);

    // Centred in the design client: (793 - 633) / 2 = 80 and (601 - 473) / 2 = 64. With no anchors
    // it keeps that centre at any window size.
    panBox = MakePanel(panBackground, QRect((DesignClientWidth - 633) / 2, (DesignClientHeight - 473) / 2, 633, 473),
                       palette().color(QPalette::Button), TPanel::bvRaised, TPanel::bvRaised);
    Anchor(panBox, {});

    panTitle = MakePanel(panBox, QRect(8, 8, 617, 73), ColourA, TPanel::bvRaised, TPanel::bvLowered);
    panTitle->SetSingleBorder();
    panTitle->setFont(platform::PointFont(QStringLiteral("Arial"), 18, true));
    QPalette white = panTitle->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    panTitle->setPalette(white);

    // The strip along the box's bottom; its caption gets the lab's author, and a click opens the
    // about dialog.
    panCopyrights = MakePanel(panBox, QRect(8, 432, 617, 33), palette().color(QPalette::Button), TPanel::bvRaised,
                              TPanel::bvRaised);
    panCopyrights->SetSingleBorder(true);
    panCopyrights->setFont(platform::PointFont(QStringLiteral("Arial"), 9));
    connect(panCopyrights, &TPanel::Click, this, [this] { platform::Guarded([this] { panCopyrightsClick(); }); });
}

// The page is a vertical layout holding the title bar at index 0 and the hint bar after it; the
// HTML view is inserted between them later by CreateHTMLView.
void TMainForm::CreateHTMLPage()
{
    tsHTML = new QWidget;
    tsHTML->setObjectName(QStringLiteral("HTML"));
    Pages->addWidget(tsHTML);
    auto* layout = new QVBoxLayout(tsHTML);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panInfoTop = MakePanel(tsHTML, QRect(0, 0, DesignClientWidth, 49), ColourA, TPanel::bvRaised, TPanel::bvLowered);
    // Fixed heights keep both bars at their design height, so the view takes all the height that
    // is left.
    panInfoTop->setFixedHeight(49);
    lbInfoTitle = MakeLabel(panInfoTop, QString(), platform::PointFont(QStringLiteral("Arial"), 20, true, true),
                            Qt::white, 8, 8);

    panHint = MakePanel(tsHTML, QRect(0, 0, DesignClientWidth, 51), Gray, TPanel::bvRaised, TPanel::bvNone);
    panHint->setFixedHeight(51);
    lblHint = MakeLabel(panHint,
                        QStringLiteral("Используйте клавиши со стрелками, а так же клавиши [PageUp] (на экран назад) и "
                                       "[PageDown] (на экран вперед) для просмотра всей страницы."),
                        platform::PointFont(QStringLiteral("Arial"), 10, true), Qt::white, 8, 8);
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignCenter);
    lblHint->setGeometry(8, 8, 777, 33);
    Anchor(lblHint, AllEdges);

    layout->addWidget(panInfoTop);
    layout->addWidget(panHint);  // the HTML view comes between the two bars
}

// Laid out by absolute position with anchors, like the menu page. The background is not anchored;
// SizeLabBackground sizes it instead.
void TMainForm::CreateLabPage()
{
    tsLab = new QWidget;
    tsLab->setObjectName(QStringLiteral("Laboratory"));
    tsLab->resize(DesignClientWidth, DesignClientHeight);
    Pages->addWidget(tsLab);

    panLabTop = MakePanel(tsLab, QRect(0, 0, DesignClientWidth, 49), ColourA, TPanel::bvRaised, TPanel::bvLowered);
    Anchor(panLabTop, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    lbLabTitle = MakeLabel(panLabTop, QString(), platform::PointFont(QStringLiteral("Arial"), 20, true, true),
                           Qt::white, 8, 8);

    // Starts at 46, under the title bar; its size follows the window through resizeEvent and
    // tsLabShow.
    panLabBackground = MakePanel(tsLab, QRect(0, 46, DesignClientWidth, DesignClientHeight - 50), Navy,
                                 TPanel::bvNone, TPanel::bvNone);

    panSchema = MakePanel(panLabBackground, QRect(6, 9, 761, 394), palette().color(QPalette::Button),
                          TPanel::bvRaised, TPanel::bvNone);
    Anchor(panSchema, AllEdges);
    lbSchemaCaption = MakeCaptionStrip(panSchema, QStringLiteral("Исследуемая схема"));
    panWorkfield = MakePanel(panSchema, QRect(8, 32, 745, 354), Qt::white, TPanel::bvNone, TPanel::bvNone);
    panWorkfield->SetSingleBorder();
    Anchor(panWorkfield, AllEdges);
    // The picture, the device controls, the variant buttons and the
    // description live inside the field's border.
    QWidget* field = panWorkfield->ClientArea();
    imgSchema = new platform::TTextLabel(field);
    imgSchema->move(16, 16);
    // Moves over the picture and over the bare field hide the description;
    // the field's size places the variant buttons.
    for (QWidget* hoverZone : {field, static_cast<QWidget*>(imgSchema)}) {
        hoverZone->setMouseTracking(true);
        hoverZone->installEventFilter(this);
    }
    // Stays hidden until the pointer rests on an area that has a hint; ShowDescription fills and
    // shows it.
    panDescription = MakePanel(field, QRect(6, 290, 655, 51), PaleBlue, TPanel::bvLowered, TPanel::bvNone);
    panDescription->SetSingleBorder(true);
    panDescription->setFont(platform::PointFont(QStringLiteral("Tahoma"), 14, true));
    Anchor(panDescription, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    panDescription->hide();
    lbDescr1 = MakeLabel(panDescription, QString(), platform::PointFont(QStringLiteral("Tahoma"), 14, true),
                         Qt::black, 6, 4);
    lbDescr1->setGeometry(6, 4, 639, 23);
    lbDescr1->setAlignment(Qt::AlignCenter);
    Anchor(lbDescr1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    lbDescr2 = MakeLabel(panDescription, QString(), platform::PointFont(QStringLiteral("Tahoma"), 10), Qt::black, 6,
                         26);
    lbDescr2->setGeometry(6, 26, 639, 23);
    lbDescr2->setAlignment(Qt::AlignCenter);
    Anchor(lbDescr2, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    panInstruction = MakePanel(panLabBackground, QRect(6, 409, 523, 129), palette().color(QPalette::Button),
                               TPanel::bvRaised, TPanel::bvNone);
    Anchor(panInstruction, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    lbInstrCaption = MakeCaptionStrip(panInstruction, QStringLiteral("Описание работы"));
    bvInstr = new QFrame(panInstruction);
    bvInstr->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bvInstr->setGeometry(7, 32, 508, 89);
    Anchor(bvInstr, AllEdges);
    // Read-only, without focus and with the button colour as its base, so the text reads as part
    // of the panel.
    mHint = new QPlainTextEdit(panInstruction);
    mHint->setGeometry(16, 40, 491, 80);
    mHint->setFrameStyle(QFrame::NoFrame);
    mHint->setReadOnly(true);
    mHint->setFocusPolicy(Qt::NoFocus);
    mHint->setFont(platform::PointFont(QStringLiteral("Tahoma"), 8));
    QPalette face = mHint->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    mHint->setPalette(face);
    Anchor(mHint, AllEdges);

    // Anchored right and bottom only, so it keeps its size in the bottom-right corner while the
    // instruction panel beside it stretches.
    panLaunchpad = MakePanel(panLabBackground, QRect(536, 409, 230, 129), palette().color(QPalette::Button),
                             TPanel::bvRaised, TPanel::bvRaised);
    Anchor(panLaunchpad, Qt::RightEdge | Qt::BottomEdge);
    lbLabCaption = MakeCaptionStrip(panLaunchpad, QStringLiteral("Действия"));
    btInfo = MakeActionButton(panLaunchpad, QStringLiteral("Указания..."), QStringLiteral("btInfo"), 16);
    btStop = MakeActionButton(panLaunchpad, QStringLiteral("Меню"), QStringLiteral("btStop"), 120);
    connect(btInfo, &QToolButton::clicked, this, [this] { platform::Guarded([this] { btInfoClick(); }); });
    connect(btStop, &QToolButton::clicked, this, [this] { platform::Guarded([this] { btStopClick(); }); });
}

// Builds the HTML view, which is made only once and reused for every information and quiz chapter.
void TMainForm::CreateHTMLView()
{
    FHTMLView = new platform::THTMLViewer(tsHTML);
    FHTMLView->SetDefBackground(palette().color(QPalette::Base));
    FHTMLView->SetBorderStyle(platform::THTMLViewer::htSingle);
    connect(FHTMLView, &platform::THTMLViewer::FormSubmit, this,
            [this](const QString& action, const QString& target, const QString& encType, const QString& method,
                   const QStringList& results) {
                platform::Guarded([&] { ViewFormSubmit(action, target, encType, method, results); });
            });
    connect(FHTMLView, &platform::THTMLViewer::RendererFailed, this,
            [this] { platform::Guarded([this] { ViewRendererFailed(); }); });
    // Index 1 puts the view between the title bar and the hint bar, and stretch 1 gives it every
    // spare pixel of height.
    static_cast<QVBoxLayout*>(tsHTML->layout())->insertWidget(1, FHTMLView, 1);
    FHTMLView->StartRendererAfterPaintOf(panBox);  // the menu comes first, the renderer right after
    // Warm-up starts only once the renderer reports that it is running.
    connect(FHTMLView, &platform::THTMLViewer::RendererStarted, this, &TMainForm::WarmUpHTMLPage);
}

// The HTML page's first showing costs far more than any later one: the view
// and the window's compositor set up their drawing for it then. Once the
// renderer runs, the page is shown in its place beneath the menu (the stack
// keeps its current page on top), which covers it and takes every click,
// until the view has drawn; the window then draws once with the page still
// covered, and the page is hidden again. The first chapter then opens about
// as fast as a later one. No page handler runs for this showing.
void TMainForm::WarmUpHTMLPage()
{
    // Runs only while the menu is in front; if the student has already opened another page, there
    // is nothing to hide behind.
    if (Pages->currentWidget() != tsMenu) return;
    // Gives the page the menu's rectangle so that, once shown, it lies exactly under the menu.
    tsHTML->setGeometry(tsMenu->geometry());
    // The flag makes eventFilter ignore this Show, so tsHTMLShow does not run and does not take
    // the focus.
    m_warmingUp = true;
    tsHTML->show();
    m_warmingUp = false;
    // Ends the warm-up when the view has drawn, or after WarmUpLimit milliseconds at the latest.
    FHTMLView->WhenPageDrawn(this, [this] { EndHTMLWarmUp(); }, WarmUpLimit);
}

// Does nothing once the HTML page is the current page, because its showing is then real, or once
// it is already hidden. ShowPage calls this before every switch.
void TMainForm::EndHTMLWarmUp()
{
    if (Pages->currentWidget() == tsHTML || tsHTML->isHidden()) return;
    // The menu is repainted at once, before the page is hidden.
    tsMenu->repaint();
    tsHTML->hide();
}

// ---------------------------------------------------------------- start-up

void TMainForm::FormCreate(const QStringList& arguments)
{
    // The view comes first: setting the window state makes the native
    // window, which must already know that it will hold a web view.
    CreateHTMLView();
    // Maximizing makes the native window, which is why it comes after CreateHTMLView.
    setWindowState(Qt::WindowMaximized);
    platform::LabRandom().Randomize();

    const QString startFolder = QDir::currentPath();
    // With no command-line argument, data.lwz in the start folder is opened; otherwise the first
    // argument is used as given.
    const QString packageName =
        arguments.isEmpty() ? QDir(startFolder).absoluteFilePath(QStringLiteral("data.lwz")) : arguments.first();
    QString description;
    QString shownName;
    // A .lbw name is a lab description read straight from a folder; any other name is treated as
    // an archive.
    if (packageName.endsWith(QStringLiteral(".lbw"))) {
        description = OpenFolderPackage(packageName, startFolder);
        shownName = packageName;
    } else if (!OpenArchivePackage(packageName, description, shownName)) {
        // A failed archive leaves LabWork null: the window stays up with an empty menu after the
        // error message.
        return;
    }
    LoadLab(description, shownName);
}

// Returns the full path of the description. As a side effect it may change the current folder,
// which later relative lab file names are resolved against.
QString TMainForm::OpenFolderPackage(const QString& packageName, const QString& startFolder)
{
    // A name written on Windows ("Labs\\Light\\labwork.lbw", other letter case)
    // is found by matching its components when no file has the exact name.
    QString found = packageName;
    // Matching by components is tried only for relative names that do not exist as written.
    if (!QFileInfo::exists(found) && QDir::isRelativePath(found)) {
        const QString resolved = platform::ResolveInFolder(startFolder, found);
        // An empty result means no match, and the name is kept as it was written.
        if (!resolved.isEmpty()) found = resolved;
    }
    const QString description = QDir(startFolder).absoluteFilePath(found);
    const bool hasFolderPart = packageName.contains(u'/') || packageName.contains(u'\\');
    // Only when the argument names a folder does the current folder move to the folder of the
    // description; a bare file name keeps the start folder.
    if (hasFolderPart) QDir::setCurrent(QFileInfo(description).absolutePath());
    return description;
}

// A package whose members cannot be read whole or with their check values,
// whose members share their data, or whose directories disagree, is
// damaged; anything else that stops the unpacking (too many members
// included) lies with the unpack folder.
static QString UnpackFailureText(const platform::TUnZipResult& result, const QString& packageName,
                                 const QString& folder)
{
    // These four errors are blamed on the package and reported with one placeholder; every other
    // error is blamed on the unpack folder and reported with two.
    const bool damaged = result.Error == platform::TUnZipError::MemberDamaged ||
                         result.Error == platform::TUnZipError::ArchiveUnreadable ||
                         result.Error == platform::TUnZipError::MembersOverlap ||
                         result.Error == platform::TUnZipError::DirectoriesDisagree;
    if (damaged) return platform::Format(LoadResText(resPackageDamaged), {packageName});
    return platform::Format(LoadResText(resPackageUnpackError), {packageName, folder});
}

// Returns false after FailStartUp has already shown the message; on success it fills in the
// description's path and the name used in messages.
bool TMainForm::OpenArchivePackage(const QString& packageName, QString& description, QString& shownName)
{
    UnZipper.ArchiveFile = packageName;
    // A file that is not a zip archive, or whose type cannot be read, is reported as a damaged
    // package.
    if (UnZipper.ArcType() != platform::TArcType::atZip) {
        FailStartUp(platform::Format(LoadResText(resPackageDamaged), {packageName}));
        return false;
    }
    // Clears the list of files to delete at exit before this unpacking fills it through OnEnd.
    FExtractedFiles.clear();
    // Each run unpacks into a folder of its own, so that two runs at once
    // keep their files apart, inside folders that no one else can write;
    // the run works in them through the descriptors that it holds. Where no
    // such folder can be had, nothing is unpacked.
    m_tempFolder = platform::TPrivateFolder::UserTemp();
    m_unpackFolder = m_tempFolder.Within(QStringLiteral("dovratmp"));
    const QString unpackError = LoadResText(resPackageUnpackError);
    // The run folder is created inside dovratmp; if that fails, nothing is extracted and the
    // message names the unpack folder.
    if (!m_runFolder.Create(m_unpackFolder, QStringLiteral("lab"))) {
        FailStartUp(platform::Format(unpackError, {packageName, UnpackFolder()}));
        return false;
    }
    // Paths are kept for display and messages; extraction itself writes through the held folder
    // descriptors.
    UnZipper.ExtractDir = LabFolder();
    UnZipper.WorkDir = m_runFolder.Path();
    UnZipper.ExtractDirFd = m_runFolder.FilesFolder();
    UnZipper.WorkDirFd = m_runFolder.Folder();
    const platform::TUnZipResult unpacked = UnZipper.Extract();
    // A partial extraction is rolled back by removing the whole run folder.
    if (!unpacked.Ok()) {
        m_runFolder.Remove();  // nothing of the package stays
        FailStartUp(UnpackFailureText(unpacked, packageName, UnpackFolder()));
        return false;
    }
    // Entering the files folder can still fail after a good extraction; this is reported as an
    // unpack error.
    if (!m_runFolder.EnterFilesFolder()) {
        FailStartUp(platform::Format(unpackError, {packageName, UnpackFolder()}));
        return false;
    }
    // The lab description is found as every file that a lab names: in any
    // letter case (members that differ in case only were written under the
    // last one's name).
    description = platform::LabFilePath(QStringLiteral("labwork.lbw"));
    // Messages show the lab folder plus the description's actual file name, not the temporary
    // path.
    shownName = LabFolder() + u'/' + QFileInfo(description).fileName();
    return true;
}

// Loads the lab, builds the menu for it, and brings the menu to the front; m_startedUp becomes
// true only when all of this succeeds.
void TMainForm::LoadLab(const QString& description, const QString& shownName)
{
    // Any exception from reading the lab, a missing file included, becomes the same read-error
    // message naming shownName.
    try {
        LabWork = new TLabWork(description);
    } catch (...) {
        FailStartUp(platform::Format(LoadResText(resDescriptionReadError), {shownName}));
        return;
    }
    panCopyrights->SetCaption(QStringLiteral("Copyright ") + LabWork->Author);
    // A single null entry until an experiment's workbench sizes the vector to its device count.
    DeviceControls = QVector<QWidget*>(1, nullptr);
    CreateMenuButtons();
    // Switching to the menu raises its Show event, which fills in the title and the button glyphs
    // through tsMenuShow.
    Pages->setCurrentWidget(tsMenu);
    m_startedUp = true;
}

// Buttons share the box height below the title. Example with 4 chapters in the 473-pixel box: (473
// - 153) / 5 - 8 = 56, so each button is 56 high and button i starts at 106 + i * 64. Two chapters
// would give 98, held to 57. With no chapters only the exit button is made.
void TMainForm::CreateMenuButtons()
{
    const int n = LabWork->Chapters.Count();
    const int width = panBox->width() - 64;
    const int height = std::min(57, (panBox->height() - 153) / (n + 1) - 8);
    MenuButtons = QVector<TMyBitBtn*>(n + 1, nullptr);
    for (int i = 0; i <= n; ++i) {
        auto* button = new TMyBitBtn(panBox);
        MenuButtons[i] = button;
        QString caption;
        if (i < n) {
            button->Tag = i;
            caption = LabWork->Chapters.Items(i)->Title;
        } else {
            // Tag -1 marks the exit button for ButtonClick; every other tag is a chapter index.
            button->Tag = -1;
            button->SetGlyph(LoadGlyph(QStringLiteral("EXIT")));
            caption = LoadResText(resExitButtonCaption);
        }
        // Every button is 32 pixels from the box's left and 64 narrower than the box, which leaves
        // equal margins.
        button->ApplyProperties(caption, 32, 106 + i * (height + 8), width, height);
        connect(button, &QPushButton::clicked, this,
                [this, button] { platform::Guarded([this, button] { ButtonClick(button); }); });
        button->repaint();
    }
}

// Shows the message but leaves the window open, with m_startedUp false.
void TMainForm::FailStartUp(const QString& text)
{
    platform::MessageBoxOk(this, text, LoadResText(resErrorCaption), platform::BoxIcon::Error);
    m_startedUp = false;
}

// Called once per extracted file; the full name is stored, but FormDestroy uses only its last
// component.
void TMainForm::UnZipperEnd(const QString& FileName) { FExtractedFiles.append(FileName); }

// ---------------------------------------------------------------- window events

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore from the taskbar, leave the title alone.
    if (!event->spontaneous()) setWindowTitle(platform::ApplicationTitle());
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SizeLabBackground();
}

// The workbench's background takes the client width and the client height
// less the title bar.
void TMainForm::SizeLabBackground() { panLabBackground->resize(width(), height() - 50); }

// Only Show events sent by the program itself reach the page handlers. The warm-up showing is
// skipped, and so are window-system shows. Everything then goes to WorkbenchEvent, whose true
// consumes the event.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !event->spontaneous() && !m_warmingUp) {
        if (watched == tsMenu) platform::Guarded([this] { tsMenuShow(); });
        else if (watched == tsHTML) platform::Guarded([this] { tsHTMLShow(); });
        else if (watched == tsLab) platform::Guarded([this] { tsLabShow(); });
    }
    if (WorkbenchEvent(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

// Every page switch goes through here, so a warm-up still running is ended before another page
// appears.
void TMainForm::ShowPage(QWidget* page)
{
    EndHTMLWarmUp();
    Pages->setCurrentWidget(page);
}

// ---------------------------------------------------------------- exit

void TMainForm::FormDestroy()
{
    // The lab and its ini are freed before the files they read are removed.
    delete LabWork;
    LabWork = nullptr;
    // Each file by its name inside this run's folder for its files, which
    // the run holds open: a link or folder put meanwhile on the way to the
    // full name that the list keeps is never followed.
    const qsizetype count = FExtractedFiles.size();
    QStringList names;
    for (qsizetype i = 0; i < count; ++i) names.append(QFileInfo(FExtractedFiles.at(i)).fileName());
    m_runFolder.RemoveFiles(names);
    m_runFolder.Remove();  // the unpack folder itself stays, unless this run made it in place of another
    // The folders' handles are closed after the files are removed.
    m_unpackFolder.Close();
    m_tempFolder.Close();
    MenuButtons.clear();
    DeviceControls.clear();
}

// ---------------------------------------------------------------- navigation

void TMainForm::ButtonClick(TMyBitBtn* Sender)
{
    const qint32 index = Sender->Tag;
    // The exit button closes the window, and its destructor then cleans up.
    if (index == -1) {
        close();
        return;
    }
    // A chapter can be entered if its prerequisites are passed or if it was passed itself;
    // otherwise the student gets the locked-chapter message.
    if (LabWork->IsAccessible(index) || LabWork->Chapters.Items(index)->Passed) {
        LabWork->SetCurrent(index);
        OpenCurrentChapter();
        return;
    }
    platform::MessageBoxOk(this, LoadResText(resChapterLocked), LoadResText(resAttentionCaption),
                           platform::BoxIcon::Information);
}

void TMainForm::tsMenuShow()
{
    // After a failed start there is no lab, so the title stays empty and no buttons are updated.
    panTitle->SetCaption(LabWork ? LabWork->Title : QString());
    UpdateMenuButtons();
}

void TMainForm::UpdateMenuButtons()
{
    if (!LabWork) return;
    for (int i = 0; i < LabWork->Chapters.Count(); ++i) {
        const bool open = LabWork->IsAccessible(i) || LabWork->Chapters.Items(i)->Passed;
        // A red bubble marks a chapter that can be opened; a gray one marks a locked chapter, as
        // the locked-chapter message says.
        MenuButtons[i]->SetGlyph(LoadGlyph(open ? QStringLiteral("BUBBLE_RED") : QStringLiteral("BUBBLE_GRY")));
        MenuButtons[i]->repaint();
    }
}

// Experiment chapters show the workbench, which tsLabShow builds when the page appears.
// Information and quiz chapters render their HTML into the view first. Any other chapter kind
// leaves the current page as it is.
void TMainForm::OpenCurrentChapter()
{
    TChapter* chapter = LabWork->CurrentChapter();
    if (auto* experiment = dynamic_cast<TExperimentChapter*>(chapter)) {
        lbLabTitle->setText(experiment->SchemaTitle);
        lbLabTitle->adjustSize();
        ShowPage(tsLab);
    } else if (dynamic_cast<TInfoChapter*>(chapter) || dynamic_cast<TTaskChapter*>(chapter)) {
        lbInfoTitle->setText(chapter->Title);
        lbInfoTitle->adjustSize();
        QByteArray html;
        chapter->GetHTML(html);
        FHTMLView->LoadFromString(html);
        ShowPage(tsHTML);
    }
}

// Focus goes to the view so that the arrow and page keys named in the hint scroll the page at
// once.
void TMainForm::tsHTMLShow() { FHTMLView->setFocus(); }


// For an information chapter any submitted form passes it. A student sent there from an
// experiment's Info button goes back to that experiment; anyone else goes to the menu.
void TMainForm::ViewFormSubmit(const QString& Action, const QString&, const QString&, const QString&,
                               const QStringList& Results)
{
    TChapter* chapter = LabWork->CurrentChapter();
    if (dynamic_cast<TInfoChapter*>(chapter)) {
        chapter->Passed = true;
        if (LabWork->ReturnIndex >= 0) {
            LabWork->SetCurrent(LabWork->ReturnIndex);
            // Cleared at once so that later information chapters return to the menu.
            LabWork->ReturnIndex = -1;
            OpenCurrentChapter();
        } else {
            ShowPage(tsMenu);
        }
    } else if (auto* task = dynamic_cast<TTaskChapter*>(chapter)) {
        // Only the :quest form of the quiz page checks answers; its :return form goes back to the
        // menu without passing the chapter.
        if (Action == QStringLiteral(":quest")) {
            const qint32 right = task->Check(Results);
            ResultsDlg->ShowResults(right, task->Questions);
            // Passed is set whatever the number of right answers.
            task->Passed = true;
        }
        ShowPage(tsMenu);
    } else {
        ShowPage(tsMenu);
    }
}

// The view lost the page of the current chapter (its renderer ended or
// stopped answering): the chapter stays as it was, and the student is back
// on the menu, told which page it was: the document of an information
// chapter, the title of a quiz.
void TMainForm::ViewRendererFailed()
{
    TChapter* chapter = LabWork->CurrentChapter();
    // Ignored unless the HTML page is in front and there is a current chapter, since otherwise no
    // page was lost.
    if (Pages->currentWidget() != tsHTML || !chapter) return;
    const auto* info = dynamic_cast<TInfoChapter*>(chapter);
    const QString page = info ? platform::LabFileDisplayName(info->Document) : chapter->Title;
    // The return to an experiment is dropped along with the lost page.
    LabWork->ReturnIndex = -1;
    ShowPage(tsMenu);
    platform::MessageBoxOk(this, platform::Format(LoadResText(resPageFailed), {page}), LoadResText(resErrorCaption),
                           platform::BoxIcon::Error);
}

void TMainForm::panCopyrightsClick()
{
    AboutDlg->Label1->setText(LabWork->Title);
    // The authorship line is left empty when the lab names no author.
    AboutDlg->Label2->setText(LabWork->Author.isEmpty() ? QString() : QStringLiteral("Авторство: ") + LabWork->Author);
    AboutDlg->Memo1->setPlainText(LabWork->Description);
    AboutDlg->ShowAbout();
}

// Only the page changes; the experiment stays current with its device values.
void TMainForm::btStopClick() { ShowPage(tsMenu); }

void TMainForm::btInfoClick()
{
    auto* experiment = dynamic_cast<TExperimentChapter*>(LabWork->CurrentChapter());
    // LinkedChapter 0 means no linked chapter; tsLabShow disables the button in that case.
    if (!experiment || experiment->LinkedChapter == 0) return;
    // The experiment's index is saved so that passing the information chapter returns to it.
    LabWork->ReturnIndex = LabWork->CurrentIndex;
    // When no chapter has the identifier, the saved index is cleared and nothing opens.
    if (LabWork->SelectByIdentifier(experiment->LinkedChapter)) OpenCurrentChapter();
    else LabWork->ReturnIndex = -1;
}

// ---------------------------------------------------------------- workbench

namespace {

constexpr int VariantButtonWidth = 70;
constexpr int VariantButtonHeight = 60;
// The column of variant buttons stands in the field's bottom-right corner,
// 6 pixels from its right and bottom edges, one pixel between buttons.
constexpr int VariantColumnRight = 76;
constexpr int VariantColumnBottom = 5;
// Button i of n is placed at x = client width - 76 and y = client height - 5 + (i - n) * 61. In a
// 743 by 352 field with 2 buttons, that gives x = 667 and y = 225 and 286; the last button ends at
// 346, 6 pixels above the bottom.
constexpr int VariantButtonPitch = VariantButtonHeight + 1;

// Null when no lab is loaded or when the current chapter is not an experiment.
TExperimentChapter* CurrentExperiment()
{
    return LabWork ? dynamic_cast<TExperimentChapter*>(LabWork->CurrentChapter()) : nullptr;
}

// An area's hint: the text before its first bar, and all that follows it.
std::pair<QString, QString> SplitHint(const QString& hint)
{
    // Example: "A|B|C" gives "A" and "B|C"; a hint with no bar is all first line and an empty
    // second.
    const qsizetype bar = hint.indexOf(u'|');
    if (bar < 0) return {hint, QString()};
    return {hint.left(bar), hint.mid(bar + 1)};
}

// Formats the device's value and unit into the text that the control shows.
QString DeviceText(TResourceText format, const TSchemaDevice& device)
{
    return platform::Format(LoadResText(format), {device.Value, device.Unit});
}

}  // namespace

void TMainForm::tsLabShow()
{
    mHint->setPlainText(LoadResText(resWorkbenchInstructions));
    // The background is sized before the build, so the field already has its final size when the
    // picture is centred.
    SizeLabBackground();
    TExperimentChapter* experiment = CurrentExperiment();
    btInfo->setEnabled(experiment && experiment->LinkedChapter != 0);
    BuildWorkbench();
    // Values are recalculated after the controls exist, and RefreshDevices then writes the results
    // into them.
    if (experiment) experiment->Recalculate();
    RefreshDevices();
}

void TMainForm::BuildWorkbench()
{
    // The highlighted shape is forgotten before ClearWorkbench deletes the shapes, so no deleted
    // shape is hidden later.
    FHighlightedArea = nullptr;
    TExperimentChapter* experiment = CurrentExperiment();
    if (!experiment) return;
    ClearWorkbench();
    // A picture that cannot be loaded ends the build here: the image keeps
    // its picture and the field stays without controls.
    LoadSchemaPicture(experiment->ImageFile);
    // Centred by the field's outer size, border included, in the coordinates
    // of the area inside the border.
    imgSchema->move((panWorkfield->width() - imgSchema->width()) / 2,
                    (panWorkfield->height() - imgSchema->height()) / 2);
    const int count = experiment->Devices.Count();
    // Sized to the device count so that DeviceOf and RefreshDevices can look up each device by its
    // index.
    DeviceControls = QVector<QWidget*>(count, nullptr);
    // Labels and areas lie on the picture, a later one over an earlier one,
    // and beneath the description panel; the measurement boxes lie over the
    // panel. Made in that order, every control is simply added on top.
    const auto isBox = [](TSchemaDevice* device) { return dynamic_cast<TMeasurementDevice*>(device) != nullptr; };
    // The first pass makes labels and areas, the second makes measurement boxes, and the
    // description panel is raised between them.
    for (bool boxes : {false, true}) {
        for (int i = 0; i < count; ++i) {
            TSchemaDevice* device = experiment->Devices.Items(i);
            if (isBox(device) == boxes) CreateDeviceControl(i, device, imgSchema->pos());
        }
        if (!boxes) panDescription->raise();
    }
    // A single variant has nothing to switch to, so it gets no buttons.
    if (experiment->Variants.Count() > 1) CreateVariantButtons(*experiment);
    // Focus goes to the Menu button.
    btStop->setFocus();
}

// Deletes the old experiment's device controls and variant buttons before the new ones are made.
void TMainForm::ClearWorkbench()
{
    for (QWidget* control : std::as_const(DeviceControls)) delete control;
    DeviceControls.clear();
    qDeleteAll(m_variantButtons);
    m_variantButtons.clear();
    FActiveVariantButton = nullptr;
}

void TMainForm::LoadSchemaPicture(const QString& imageFile)
{
    // A name that would leave the lab folder opens nothing; the message gives
    // it as the schema wrote it.
    if (platform::LabFolder().Find(imageFile).status == platform::LabFileStatus::Refused)
        throw platform::EFOpenError(QStringLiteral("Cannot open file ") + platform::LabFileDisplayName(imageFile));
    // The name is looked up through LabFilePath, so letter case in the schema does not matter.
    const QPixmap picture = platform::LoadPicture(platform::LabFilePath(imageFile));
    imgSchema->setPixmap(picture);
    // The label takes the picture's size, which the centring in BuildWorkbench relies on.
    imgSchema->resize(picture.size());
}

// Device coordinates are relative to the picture, so the picture's position is added to place each
// control on the field.
void TMainForm::CreateDeviceControl(int index, TSchemaDevice* device, const QPoint& pictureOrigin)
{
    const QPoint place = pictureOrigin + QPoint(device->Left, device->Top);
    QWidget* field = panWorkfield->ClientArea();
    QWidget* control = nullptr;
    // Labels take their size from their text later, in RefreshDevices.
    if (dynamic_cast<TPassiveDevice*>(device)) {
        auto* label = new TDevLabel(field);
        label->ApplyProperties();
        label->move(place);
        control = label;
    } else if (dynamic_cast<TMeasurementDevice*>(device)) {
        // Boxes take the width from the schema and the height from the box's own size hint.
        auto* box = new TDevEdit(field);
        box->ApplyProperties();
        box->setGeometry(QRect(place, QSize(device->Width, box->sizeHint().height())));
        control = box;
    } else if (dynamic_cast<TAreaDevice*>(device)) {
        auto* shape = new TDevShape(field);
        shape->ApplyProperties();
        shape->setGeometry(QRect(place, QSize(device->Width, device->Height)));
        control = shape;
    } else {
        // Other device kinds get no control, and their slot in DeviceControls stays null.
        return;
    }
    // The filter routes the control's mouse moves and clicks to WorkbenchEvent.
    control->installEventFilter(this);
    control->show();
    DeviceControls[index] = control;
}

void TMainForm::CreateVariantButtons(const TExperimentChapter& experiment)
{
    for (int i = 0; i < experiment.Variants.Count(); ++i) {
        const TSchemeVariant* variant = experiment.Variants.Items(i);
        auto* button = new TVariantButton(panWorkfield->ClientArea());
        // The variant's section is stored on the button, and VariantClick passes it back to
        // SelectVariant.
        button->HelpKeyword = variant->Section;
        button->setText(variant->Title);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(16, 16));
        button->resize(VariantButtonWidth, VariantButtonHeight);
        // The button whose section matches the experiment's current variant starts marked and
        // active.
        const bool selected = variant->Section == experiment.CurrentVariant;
        MarkVariantButton(button, selected);
        if (selected) FActiveVariantButton = button;
        connect(button, &QToolButton::clicked, this,
                [this, button] { platform::Guarded([this, button] { VariantClick(button); }); });
        button->show();
        m_variantButtons.append(button);
    }
    // Placement depends on the number of buttons, so it waits until all of them exist.
    PlaceVariantButtons();
}

// Stacks the buttons upward from the field's bottom-right corner; it runs again on every resize of
// the field.
void TMainForm::PlaceVariantButtons()
{
    const QSize client = panWorkfield->ClientArea()->size();
    const int n = int(m_variantButtons.size());
    for (int i = 0; i < n; ++i)
        m_variantButtons[i]->move(client.width() - VariantColumnRight,
                                  client.height() - VariantColumnBottom + (i - n) * VariantButtonPitch);
}

// A selected button gets a bold font and the green on glyph; the others get a normal font and the
// off glyph.
void TMainForm::MarkVariantButton(QAbstractButton* button, bool selected)
{
    button->setFont(platform::PointFont(QStringLiteral("Tahoma"), 10, selected));
    button->setIcon(QIcon(LoadGlyph(selected ? QStringLiteral("GREEN_ON") : QStringLiteral("GREEN_OFF"))));
}

// Maps a control back to its device through its position in DeviceControls; it gives null outside
// an experiment or for an unknown control.
TSchemaDevice* TMainForm::DeviceOf(QObject* control) const
{
    TExperimentChapter* experiment = CurrentExperiment();
    const qsizetype index = DeviceControls.indexOf(qobject_cast<QWidget*>(control));
    if (!experiment || index < 0 || index >= experiment->Devices.Count()) return nullptr;
    return experiment->Devices.Items(int(index));
}

// Writes each device's current value into its control; areas and missing controls are skipped.
void TMainForm::RefreshDevices()
{
    TExperimentChapter* experiment = CurrentExperiment();
    if (!experiment) return;
    for (int i = 0; i < experiment->Devices.Count(); ++i) {
        const TSchemaDevice& device = *experiment->Devices.Items(i);
        QWidget* control = DeviceControls.value(i);
        if (auto* label = qobject_cast<TDevLabel*>(control)) {
            label->setText(DeviceText(resPassiveValueFormat, device));
            // The label grows or shrinks to fit the new text.
            label->adjustSize();
        } else if (auto* box = qobject_cast<TDevEdit*>(control)) {
            box->setText(DeviceText(resMeasurementValueFormat, device));
            // The cursor goes back to 0 so a narrow box shows the start of its text.
            box->setCursorPosition(0);
        }
    }
}

// Only passive-device labels react. A device that cannot be adjusted beeps. Cancelling the dialog
// leaves the value unchanged, while OK stores the new value and recalculates the whole schema.
void TMainForm::DeviceClick(QObject* Sender)
{
    if (!qobject_cast<TDevLabel*>(Sender)) return;
    auto* device = dynamic_cast<TPassiveDevice*>(DeviceOf(Sender));
    if (!device) return;
    if (!device->Ajustable) {
        platform::MessageBeep();
        return;
    }
    DeviceDlg->setWindowTitle(LoadResText(resValueDialogCaption));
    DeviceDlg->SetInstructions(platform::Format(LoadResText(resValueInstruction), {device->Title}));
    const QPoint cursor = QCursor::pos();
    // The dialog opens at the pointer and is kept on the primary screen.
    if (!DeviceDlg->Execute(cursor.x(), cursor.y(), device)) return;
    device->Value = DeviceDlg->GetValue();
    CurrentExperiment()->Recalculate();
    RefreshDevices();
}

// A move over an area shape shows that area's hint and highlights the shape. Any other highlighted
// shape is hidden first, so at most one is lit.
void TMainForm::DeviceMove(QObject* Sender, Qt::KeyboardModifiers, int, int)
{
    auto* shape = qobject_cast<TDevShape*>(Sender);
    const auto* area = dynamic_cast<TAreaDevice*>(DeviceOf(Sender));
    if (!shape || !area) return;
    if (FHighlightedArea && FHighlightedArea != shape) FHighlightedArea->HideIt();
    const auto [first, second] = SplitHint(area->Hint);
    ShowDescription(first, second, shape);
}

void TMainForm::ShowDescription(const QString& line1, const QString& line2, TDevShape* area)
{
    // An area with an empty hint shows nothing and is not highlighted.
    if (line1.isEmpty() && line2.isEmpty()) return;
    // Two lines use the two labels; a single line becomes the panel's centred caption in the
    // larger font, and the labels are cleared.
    if (!line2.isEmpty()) {
        lbDescr1->setText(line1);
        lbDescr2->setText(line2);
        panDescription->SetCaption(QString());
    } else {
        lbDescr1->clear();
        lbDescr2->clear();
        panDescription->SetCaption(line1);
    }
    panDescription->show();
    area->ShowIt();
    FHighlightedArea = area;
}

// A move over the bare picture or field hides the highlight and the description.
void TMainForm::imgSchemaMouseMove(QObject*, Qt::KeyboardModifiers, int, int)
{
    if (FHighlightedArea) FHighlightedArea->HideIt();
    HideDescription();
}

void TMainForm::HideDescription() { panDescription->hide(); }

void TMainForm::VariantClick(QObject* Sender)
{
    auto* button = qobject_cast<TVariantButton*>(Sender);
    TExperimentChapter* experiment = CurrentExperiment();
    // Nothing changes when the click is not from a variant button, when no experiment is open, or
    // when SelectVariant refuses the section.
    if (!button || !experiment || !experiment->SelectVariant(button->HelpKeyword)) return;
    if (FActiveVariantButton) MarkVariantButton(FActiveVariantButton, false);
    MarkVariantButton(button, true);
    // The clicked button is the active one from here on, also when its
    // picture cannot be loaded, so that the next click unmarks it.
    FActiveVariantButton = button;
    // The variant's picture is loaded before its values are recalculated and shown.
    LoadSchemaPicture(experiment->ImageFile);
    experiment->Recalculate();
    RefreshDevices();
}

bool TMainForm::WorkbenchEvent(QObject* watched, QEvent* event)
{
    QWidget* field = panWorkfield->ClientArea();
    // A resize of the field re-places the variant buttons and then goes on to other handlers.
    if (event->type() == QEvent::Resize && watched == field) {
        PlaceVariantButtons();
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPoint at = move->position().toPoint();
        // Runs the handler with the event's modifiers and position; the true result consumes the
        // move, so it never reaches the parent field.
        const auto handle = [&](void (TMainForm::*handler)(QObject*, Qt::KeyboardModifiers, int, int)) {
            platform::Guarded([&] { (this->*handler)(watched, move->modifiers(), at.x(), at.y()); });
            return true;
        };
        if (qobject_cast<TDevShape*>(watched)) return handle(&TMainForm::DeviceMove);
        // Moves over the shapes and the picture are taken above and never
        // reach the field, so what the field sees is a move over its bare part.
        if (watched == imgSchema || watched == field)
            return handle(&TMainForm::imgSchemaMouseMove);
        return false;
    }
    // A release counts as a click only with the left button and inside the label, matching
    // TPanel's rule; the release is not consumed.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<TDevLabel*>(watched)) {
        const auto* release = static_cast<QMouseEvent*>(event);
        const auto* label = static_cast<QWidget*>(watched);
        if (release->button() == Qt::LeftButton && label->rect().contains(release->position().toPoint()))
            platform::Guarded([&] { DeviceClick(watched); });
    }
    return false;
}
