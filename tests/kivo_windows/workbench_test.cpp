// The experiment workbench on the offscreen platform: a real main window on a
// lab folder written by the test, with real pictures, device controls,
// variant buttons, mouse moves and the value dialog.

#include "mouseevents.h"
#include "testfiles.h"
#include "uClasses.h"
#include "uDeviceDlg.h"
#include "uLabWork.h"
#include "uMenuForm.h"
#include "uMyControls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::LocaleGuard;
using testing_support::RuntimeFolder;
using testing_support::SendClick;
using testing_support::SendMove;
using testing_support::TempDir;

namespace {

// Builds one experiment chapter in the lab file's INI form. QString::arg fills every %1, so the
// section name is both the header and the end of the title. A nonzero linked value is the
// identifier of the chapter that the instructions button opens. With 0, as in the default, that
// button is disabled.
QString ExperimentSection(const QString& section, int id, const QString& schemaFile, int linked = 0)
{
    // Example: ("E", 1, "s.ini") gives "[E]", "Title=Опыт E", "Identifier=1", "SchemaFile=s.ini"
    // and "LinkedChapter=0", each on its own line.
    return QStringLiteral("[%1]\nType=Experiment\nTitle=Опыт %1\nIdentifier=%2\nSchemaFile=%3\nLinkedChapter=%4\n")
        .arg(section)
        .arg(id)
        .arg(schemaFile)
        .arg(linked);
}

// Chapters follow the header in the order given, and that order is the index that Open() and
// MenuButtons use.
QString Lab(const QString& chapters) { return QStringLiteral("[Header]\nTitle=Лаба\nAuthor=Автор\n") + chapters; }

// An empty startFrom names no start variant; the tests pass it when the schema has no variant
// sections.
QString SchemaHeader(const QString& image, const QString& startFrom)
{
    // The two-argument arg() fills %1 with the image and %2 with the start variant in one pass.
    return QStringLiteral("[SchemaHeader]\nImageFile=%1\nTitle=Схема\nStartFrom=%2\n").arg(image, startFrom);
}

// Variants __V1 .. __Vn titled "В1" .. "Вn", all on one picture.
QString Variants(int count, const QString& image = QStringLiteral("p.png"))
{
    QString text;
    // The first arg(i) fills both %1 markers, and the second fills %2 with the image. For example,
    // count 2 gives [__V1] titled В1 and [__V2] titled В2, both on p.png. A count of 0 gives an
    // empty string.
    for (int i = 1; i <= count; ++i) text += QStringLiteral("[__V%1]\nTitle=В%1\nImageFile=%2\n").arg(i).arg(image);
    return text;
}

// Every area is 30 by 20, which is the size the geometry checks expect.
QString Area(const QString& section, int left, int top, const QString& hint)
{
    return QStringLiteral("[%1]\nClass=Area\nLeft=%2\nTop=%3\nWidth=30\nHeight=20\nHint=%4\n")
        .arg(section)
        .arg(left)
        .arg(top)
        .arg(hint);
}

// The devices of the bench used by most cases, in this order: an adjustable
// current of 2.5 (written with the locale's separator), a fixed temperature
// without a unit, a power readout, and three areas (two with hints, one
// without).
QString BenchDevices()
{
    // QLocale() reads the default locale at the moment of the call, so a test must set its locale
    // before it builds this text. Under ru_RU this yields "2,5".
    const QString twoAndAHalf = QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("5");
    // Current has Min 0 and Max 10, and it is the only adjustable device here. Temperature has no
    // unit, which leaves a trailing blank in its text. Power is a measurement box with a width and
    // no value, so it shows zero.
    return QStringLiteral(
               "[Current]\nClass=Passive\nTitle=Ток\nLeft=10\nTop=20\nUnit=мА\nAjustable=1\nValue=%1\nMin=0\nMax=10\n"
               "[Temperature]\nClass=Passive\nTitle=Температура\nLeft=10\nTop=60\nAjustable=0\nValue=25\n"
               "[Power]\nClass=Measurement\nLeft=10\nTop=80\nWidth=80\nUnit=мВт\n")
               .arg(twoAndAHalf) +
           Area(QStringLiteral("AreaA"), 120, 0, QStringLiteral("Лазер|Полупроводниковый")) +
           Area(QStringLiteral("AreaB"), 160, 0, QStringLiteral("Волокно|Одномодовое")) +
           QStringLiteral("[AreaEmpty]\nClass=Area\nLeft=120\nTop=50\nWidth=30\nHeight=20\n");
}

// The indices follow the section order in BenchDevices. They index DeviceControls and
// Devices.Items, which hold one entry per device in schema order. Extra devices appended after
// these get 6, 7 and so on.
enum BenchControl { Current, Temperature, Power, AreaA, AreaB, AreaEmpty };

// Converting both sides to one format makes the comparison in ShowsGlyph a matter of pixels only.
QImage GlyphImage(const QString& name) { return LoadGlyph(name).toImage().convertToFormat(QImage::Format_ARGB32); }

bool ShowsGlyph(const QAbstractButton* button, const QString& name)
{
    // QImage equality also needs equal sizes, so this matches only when the named glyph is itself
    // 16 by 16.
    return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) == GlyphImage(name);
}

// Each test writes a lab folder under a temporary directory that is made current. It then starts a
// real TMainForm on that folder and records every message box instead of showing it.
class WorkbenchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before every form is built, so captions and messages that use the application title
        // see the same title in every test.
        platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
        // The default 200 x 100 yellow picture that most schemas name.
        Picture(QStringLiteral("p.png"), QSize(200, 100));
    }
    void TearDown() override
    {
        // The form goes before the other members are destroyed. DeviceDlg is cleared so that no
        // later test reaches the dialog made for this form.
        m_form.reset();
        DeviceDlg = nullptr;
    }

    void Picture(const QString& name, const QSize& size, const QColor& colour = Qt::yellow)
    {
        // QImage::save picks the format from the suffix, so "big.bmp" is written as a BMP.
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // The folder holding the picture exists only after this write. A path like
        // "../outside.png" therefore lands beside the lab folder.
        m_start.writeBytes(QStringLiteral("lab/") + name, QByteArray());  // makes the folder
        ASSERT_TRUE(image.save(m_start.file(QStringLiteral("lab/") + name)));
    }
    void Schema(const QString& name, const QString& text) { m_start.writeAnsi(QStringLiteral("lab/") + name, text); }

    // Starts on the lab folder and shows the window with its value dialog.
    TMainForm& Start(const QString& labText)
    {
        // The lab file is always lab/labwork.lbw, and it is rewritten on each start.
        m_start.writeAnsi(QStringLiteral("lab/labwork.lbw"), labText);
        // The path is relative, so it resolves against the current directory. Start-up changes
        // that directory, and any second Start in one test must reset it first.
        m_form = std::make_unique<TMainForm>(QStringList{QStringLiteral("lab/labwork.lbw")});
        // This is EXPECT rather than ASSERT: the dialog is still created and the window still
        // shown, so later checks fail with their own messages.
        EXPECT_TRUE(m_form->StartedUp());
        // The value dialog is created per form and kept in the global DeviceDlg, which the
        // device-click tests drive.
        DeviceDlg = new TDeviceDlg(m_form.get());
        m_form->show();
        return *m_form;
    }
    // One experiment on the schema "s.ini".
    TMainForm& StartBench(const QString& schemaText, int linked = 0)
    {
        // Every bench uses the single schema s.ini, whatever its contents.
        Schema(QStringLiteral("s.ini"), schemaText);
        return Start(Lab(ExperimentSection(QStringLiteral("E"), 1, QStringLiteral("s.ini"), linked)));
    }
    // Opens a chapter from the menu.
    void Open(int chapter)
    {
        // Going to the menu first lets Open() work from the workbench as well as from the menu. A
        // chapter is shown only through its menu button.
        m_form->ShowPage(m_form->tsMenu);
        // MenuButtons follows the chapter order in the lab file; the button after the chapters is
        // the exit.
        MenuButtons[chapter]->click();
        ASSERT_EQ(m_form->Pages->currentWidget(), m_form->tsLab);
    }
    TExperimentChapter* Experiment() const
    {
        // Yields null when the current chapter is not an experiment.
        return dynamic_cast<TExperimentChapter*>(LabWork->CurrentChapter());
    }

    // The area inside the work field's border, where its children live.
    QWidget* Field() const { return m_form->panWorkfield->ClientArea(); }
    // The variant buttons on the work field, top to bottom.
    QList<TVariantButton*> Buttons() const
    {
        // findChildren searches recursively, so buttons placed inside the client area are found
        // from the outer panel.
        QList<TVariantButton*> buttons = m_form->panWorkfield->findChildren<TVariantButton*>();
        // Sorting by y makes index 0 the top button, which matches variant order in the column.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return buttons;
    }
    template <class T>
    qsizetype CountOnField() const
    {
        // This counts recursively under the outer panel, so it also finds controls left over from
        // an earlier build.
        return m_form->panWorkfield->findChildren<T*>().size();
    }
    // QList::value returns null past the end, and qobject_cast returns null for another class, so
    // a wrong index or kind gives null instead of a stray widget.
    TDevShape* Shape(int index) const { return qobject_cast<TDevShape*>(DeviceControls.value(index)); }
    TDevLabel* Label(int index) const { return qobject_cast<TDevLabel*>(DeviceControls.value(index)); }
    QList<TDevShape*> FramedShapes() const
    {
        // Only shapes whose frame is shown, which is how a hovered area is marked.
        QList<TDevShape*> framed;
        for (TDevShape* shape : m_form->panWorkfield->findChildren<TDevShape*>())
            if (shape->FrameShown()) framed.append(shape);
        return framed;
    }
    QList<platform::BoxRequest> BoxesOf(platform::BoxKind kind) const
    {
        // Keeps the recorder's order, so index 0 is the first box of that kind.
        QList<platform::BoxRequest> found;
        for (const platform::BoxRequest& box : m_boxes.boxes())
            if (box.kind == kind) found.append(box);
        return found;
    }

    // Members are built in declaration order. m_currentDir reads m_start.path(), so it must stay
    // below m_start. Destruction runs in reverse, ending with m_runtime.
    RuntimeFolder m_runtime;
    TempDir m_start;
    CurrentDir m_currentDir{m_start.path()};
    // Catches message, error and beep requests, so the tests count and read them instead of
    // blocking on a dialog.
    BoxRecorder m_boxes;
    std::unique_ptr<TMainForm> m_form;
};

// ---------------------------------------------------------------- building

struct LocaleCase {
    // A locale name passed to LocaleGuard, such as "ru_RU".
    const char* locale;
    // Current's label: the value with two decimals in the locale's separator, then the unit.
    const char* currentText;
    const char* temperatureText;  // no unit: the value and one blank
    // The measurement box starts at zero, formatted like the labels.
    const char* powerText;
};

// gtest prints this in place of the struct's bytes when it names a failing case.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class DeviceTextTest : public WorkbenchTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(DeviceTextTest, ControlsStandOverThePictureWithTheirTexts)
{
    const LocaleCase& c = GetParam();
    // The locale must be in place before StartBench, because BenchDevices writes the current's
    // value with its separator.
    LocaleGuard locale(QString::fromUtf8(c.locale));
    StartBench(SchemaHeader("p.png", "") + BenchDevices());
    Open(0);

    // Centred by the field's outer size, in the coordinates of its client area.
    const QPoint picture = m_form->imgSchema->pos();
    // The picture lives in the client area, but its position is centred by the outer panel size.
    // For example, a 745-pixel-wide panel gives (745 - 200) / 2 = 272.
    EXPECT_EQ(m_form->imgSchema->parentWidget(), Field());
    EXPECT_EQ(m_form->imgSchema->size(), QSize(200, 100));
    EXPECT_EQ(picture, QPoint((m_form->panWorkfield->width() - 200) / 2, (m_form->panWorkfield->height() - 100) / 2));
    // One control per device section: two labels, one edit and three shapes.
    ASSERT_EQ(DeviceControls.size(), 6);
    for (QWidget* control : DeviceControls) EXPECT_EQ(control->parentWidget(), Field());

    // Label positions are the schema's Left and Top, taken from the picture's corner.
    EXPECT_EQ(Label(Current)->pos(), picture + QPoint(10, 20));
    EXPECT_EQ(Label(Current)->text(), QString::fromUtf8(c.currentText));
    EXPECT_EQ(Label(Temperature)->text(), QString::fromUtf8(c.temperatureText));
    auto* power = qobject_cast<TDevEdit*>(DeviceControls[Power]);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->geometry().topLeft(), picture + QPoint(10, 80));
    EXPECT_EQ(power->width(), 80);
    EXPECT_EQ(power->text(), QString::fromUtf8(c.powerText));
    EXPECT_EQ(Shape(AreaB)->geometry(), QRect(picture + QPoint(160, 0), QSize(30, 20)));

    // On opening, no area is framed or highlighted, and the focus is on the stop button.
    EXPECT_TRUE(FramedShapes().isEmpty());
    EXPECT_EQ(m_form->FHighlightedArea, nullptr);
    EXPECT_EQ(m_form->focusWidget(), m_form->btStop);
    // The description panel starts with a fixed hint text.
    EXPECT_TRUE(m_form->mHint->toPlainText().startsWith(QStringLiteral("Для получения информации об элементе схемы")));
    // Building and showing raise no message, error or beep.
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

// Values are always shown with two decimals; only the separator changes with the locale.
INSTANTIATE_TEST_SUITE_P(Locales, DeviceTextTest,
                         ::testing::Values(LocaleCase{"ru_RU", "2,50 мА", "25,00 ", "0,00 мВт"},
                                           LocaleCase{"en_US", "2.50 мА", "25.00 ", "0.00 мВт"}));

TEST_F(WorkbenchTest, PictureLargerThanTheFieldOverhangsBothSides)
{
    // This picture is larger than the field in both directions, so both centring offsets are
    // negative.
    Picture("big.bmp", QSize(1201, 801));
    StartBench(SchemaHeader("big.bmp", "") + "[Current]\nClass=Passive\nLeft=0\nTop=0\n");
    Open(0);

    const QSize outer = m_form->panWorkfield->size();
    const QRect client = Field()->rect();
    const QRect image = m_form->imgSchema->geometry();
    EXPECT_EQ(image.size(), QSize(1201, 801));
    // Integer division truncates toward zero. For example, (744 - 1201) / 2 = -457 / 2 = -228, not
    // -229.
    EXPECT_EQ(image.topLeft(), QPoint((outer.width() - 1201) / 2, (outer.height() - 801) / 2));  // toward zero
    EXPECT_LT(image.left(), 0);
    EXPECT_LT(image.top(), 0);
    // The outer size centres it, so it overhangs the client area's far edges
    // by the two borders more than the near ones (and half a pixel).
    EXPECT_LE(std::abs((image.right() - client.right()) - (-image.left()) - 2 * 2), 1);
    EXPECT_LE(std::abs((image.bottom() - client.bottom()) - (-image.top()) - 2 * 2), 1);
    // The device at Left 0, Top 0 sits on the picture's corner even when that corner is off the
    // field.
    EXPECT_EQ(Label(0)->pos(), image.topLeft());
}

// The field's sunken border: two lines of one pixel on each side, which no
// child paints over; the client area starts inside them.
TEST_F(WorkbenchTest, PictureLeavesTheFieldsBorderVisible)
{
    Picture("big.bmp", QSize(1201, 801), Qt::yellow);
    StartBench(SchemaHeader("big.bmp", ""));
    Open(0);

    TPanel* panel = m_form->panWorkfield;
    // The client area is inset two pixels on every side of the panel.
    EXPECT_EQ(Field()->geometry(), panel->rect().adjusted(2, 2, -2, -2));
    // grab() renders the panel together with its children, so any child painting over the border
    // would show here.
    const QImage shot = panel->grab().toImage();
    const QColor picture(Qt::yellow);
    const int w = shot.width(), h = shot.height();
    // The two outer rows and columns at each mid-edge must not carry the picture's colour.
    for (const QPoint& edge : {QPoint(0, h / 2), QPoint(1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, 1),
                               QPoint(w - 1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, h - 1), QPoint(w / 2, h - 2)}) {
        SCOPED_TRACE(testing::Message() << edge.x() << "," << edge.y());
        EXPECT_NE(shot.pixelColor(edge), picture);
    }
    // The first pixel inside the border must be the picture, which overhangs every edge.
    for (const QPoint& inside : {QPoint(2, h / 2), QPoint(w / 2, 2), QPoint(w - 3, h / 2), QPoint(w / 2, h - 3)}) {
        SCOPED_TRACE(testing::Message() << inside.x() << "," << inside.y());
        EXPECT_EQ(shot.pixelColor(inside), picture);
    }
}

// Stacking on the field, bottom to top: the picture; the labels and areas in
// device order; the description panel; the measurement boxes; the variant
// buttons.
TEST_F(WorkbenchTest, ControlsAreStackedOverThePictureAroundTheDescriptionPanel)
{
    // Voltage, a measurement, becomes DeviceControls[6], and Wavelength, a label, becomes [7].
    // They test that measurement boxes and labels keep their layers when they come after the
    // areas.
    StartBench(SchemaHeader("p.png", "__V1") + Variants(2) + BenchDevices() +
               "[Voltage]\nClass=Measurement\nLeft=10\nTop=100\nWidth=80\n" +
               "[Wavelength]\nClass=Passive\nLeft=10\nTop=120\n");
    // The second visit checks that a rebuild after leaving the workbench keeps the same stacking.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Open(0);
        // Qt keeps siblings in the children list in stacking order, bottom first.
        const QObjectList order = Field()->children();
        const auto z = [&](QObject* child) { return order.indexOf(child); };
        const qsizetype panel = z(m_form->panDescription);
        EXPECT_EQ(z(m_form->imgSchema), 0);
        // Labels and areas must rise in device order, and Wavelength must stay below the panel.
        const int layered[] = {Current, Temperature, AreaA, AreaB, AreaEmpty, 7};
        for (int i = 1; i < 6; ++i) EXPECT_LT(z(DeviceControls[layered[i - 1]]), z(DeviceControls[layered[i]]));
        EXPECT_LT(z(DeviceControls[7]), panel);
        // Measurement boxes go above the panel, in device order: Power, then Voltage.
        EXPECT_GT(z(DeviceControls[Power]), panel);
        EXPECT_GT(z(DeviceControls[6]), z(DeviceControls[Power]));
        for (TVariantButton* button : Buttons()) EXPECT_GT(z(button), z(DeviceControls[6]));
        // Leaves the workbench, so the next Open builds the field again.
        m_form->btStop->click();
    }
}

// Designed at (6, 290), 655 x 51, in the 741 x 350 client area of the field,
// anchored left, right and bottom.
TEST_F(WorkbenchTest, DescriptionPanelKeepsItsPlaceInsideTheBorder)
{
    StartBench(SchemaHeader("p.png", ""));
    Open(0);
    auto check = [&] {
        const QRect panel = m_form->panDescription->geometry();
        const QRect client = Field()->rect();
        EXPECT_EQ(m_form->panDescription->parentWidget(), Field());
        EXPECT_EQ(panel.left(), 6);
        EXPECT_EQ(panel.height(), 51);
        // The right gap must stay 741 - 661 = 80 and the bottom gap 350 - 341 = 9, whatever the
        // client size.
        EXPECT_EQ(client.width() - (panel.right() + 1), 741 - (6 + 655));
        EXPECT_EQ(client.height() - (panel.bottom() + 1), 350 - (290 + 51));
    };
    check();
    m_form->showNormal();
    // Growing the window by 57 x 33 resizes the field. The panel must keep its left edge and
    // height and stretch to hold both gaps.
    m_form->resize(m_form->width() + 57, m_form->height() + 33);
    check();
}

TEST_F(WorkbenchTest, InstructionsButtonFollowsTheLinkedChapter)
{
    Schema("s.ini", SchemaHeader("p.png", ""));
    // Chapter 1 links to identifier 7, which no chapter in this lab has, so the check is only that
    // a nonzero link enables the button.
    Start(Lab(ExperimentSection("E0", 1, "s.ini", 0) + ExperimentSection("E7", 2, "s.ini", 7)));
    // Returning to chapter 0 must disable the button again, so the state is set on each showing.
    for (const auto& [chapter, enabled] : {std::pair{0, false}, std::pair{1, true}, std::pair{0, false}}) {
        SCOPED_TRACE(chapter);
        Open(chapter);
        EXPECT_EQ(m_form->btInfo->isEnabled(), enabled);
    }
}

// ---------------------------------------------------------------- keys

// A button of the window that the student reaches with the keyboard, and
// what pressing it does. The lab: the experiment (two variants, its
// instructions in chapter 1), the instructions, then the exit button.
struct EnterCase {
    // Used as the test name suffix.
    const char* label;
    bool onWorkbench;  // the experiment is open; otherwise the menu is shown
    // A null function means the stop button, which gets the focus when the workbench opens.
    std::function<QAbstractButton*(TMainForm&)> button;  // none: the one that has the focus on opening
    // Checked after the key is released.
    std::function<bool(TMainForm&)> pressed;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.label; }

class EnterKeyTest : public WorkbenchTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKeyTest, EnterAndKeypadEnterPressTheFocusedButton)
{
    const EnterCase& c = GetParam();
    // The instructions document for the information chapter, read from the lab folder.
    m_start.writeAnsi(QStringLiteral("lab/g.htm"), QStringLiteral("<html><body>Указания</body></html>"));
    Schema(QStringLiteral("s.ini"), SchemaHeader("p.png", "__V1") + Variants(2));
    // The experiment links to identifier 7, and the information chapter carries that identifier.
    // It is chapter index 1 in the menu.
    const QString lab = Lab(ExperimentSection(QStringLiteral("E"), 1, QStringLiteral("s.ini"), 7) +
                            QStringLiteral("[G]\nType=Information\nTitle=Указания\nIdentifier=7\nDocument=g.htm\n"));
    // Each case runs twice, once with Return and once with keypad Enter, on a fresh window each
    // time.
    for (const auto& [code, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                          std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        SCOPED_TRACE(code == Qt::Key_Return ? "Return" : "keypad Enter");
        QDir::setCurrent(m_start.path());  // the start-up made the lab folder current
        TMainForm& form = Start(lab);
        // The offscreen window must be active for setFocus and focusWidget to report the button.
        QApplication::setActiveWindow(&form);
        if (c.onWorkbench) Open(0);
        QAbstractButton* button = c.button ? c.button(form) : form.btStop;
        if (c.button) button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        // Events are sent straight to the button, so its own key handling must press it.
        QKeyEvent press(QEvent::KeyPress, code, modifiers, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, QStringLiteral("\r"));
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
        EXPECT_TRUE(c.pressed(form));
        // Destroys the window before the next pass builds another.
        m_form.reset();
    }
}

// Each case names a button and the page or state its press must lead to. For example, the exit
// button must hide the window, and the stop button on the workbench must return to the menu.
INSTANTIATE_TEST_SUITE_P(
    Buttons, EnterKeyTest,
    ::testing::Values(
        EnterCase{"chapterButton", false, [](TMainForm&) { return MenuButtons[0]; },
                  [](TMainForm& f) { return f.Pages->currentWidget() == f.tsLab; }},
        EnterCase{"exitButton", false, [](TMainForm&) { return MenuButtons.last(); },
                  [](TMainForm& f) { return !f.isVisible(); }},
        EnterCase{"menuButtonFocusedWhenTheWorkbenchOpens", true, nullptr,
                  [](TMainForm& f) { return f.Pages->currentWidget() == f.tsMenu; }},
        EnterCase{"instructionsButton", true, [](TMainForm& f) { return f.btInfo; },
                  [](TMainForm& f) { return f.Pages->currentWidget() == f.tsHTML && LabWork->CurrentIndex == 1; }},
        EnterCase{"variantButton", true,
                  [](TMainForm& f) -> QAbstractButton* {
                      // Picks the second variant's button by its keyword, not by its position.
                      for (TVariantButton* button : f.panWorkfield->findChildren<TVariantButton*>())
                          if (button->HelpKeyword == QStringLiteral("__V2")) return button;
                      return nullptr;
                  },
                  [](TMainForm& f) {
                      // The press must both select the variant in the chapter and make its button
                      // the active one on the form.
                      auto* experiment = dynamic_cast<TExperimentChapter*>(LabWork->CurrentChapter());
                      return experiment && experiment->CurrentVariant == QStringLiteral("__V2") &&
                             f.FActiveVariantButton &&
                             static_cast<TVariantButton*>(f.FActiveVariantButton)->HelpKeyword == "__V2";
                  }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- variant buttons

class VariantCountTest : public WorkbenchTest, public ::testing::WithParamInterface<int> {};

TEST_P(VariantCountTest, ShowingTwiceLeavesOneControlPerDeviceAndOneButtonPerVariant)
{
    // Runs once for each of 0, 1, 2 and 3 variants.
    const int variants = GetParam();
    StartBench(SchemaHeader("p.png", variants ? "__V1" : "") + Variants(variants) + BenchDevices());
    // A single variant gets no button; buttons appear only from two variants up.
    const int buttons = variants > 1 ? variants : 0;
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Open(0);
        // From BenchDevices: Current and Temperature become labels, Power an edit, and the three
        // areas shapes. Equal counts on the second visit show that the first build's widgets are
        // gone.
        EXPECT_EQ(CountOnField<TDevLabel>(), 2);
        EXPECT_EQ(CountOnField<TDevEdit>(), 1);
        EXPECT_EQ(CountOnField<TDevShape>(), 3);
        EXPECT_EQ(Buttons().size(), buttons);
        // An active button exists exactly when buttons are shown.
        EXPECT_EQ(m_form->FActiveVariantButton != nullptr, buttons > 0);
        m_form->btStop->click();
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantCountTest, ::testing::Values(0, 1, 2, 3));

TEST_F(WorkbenchTest, VariantButtonsStandInTheBottomRightCornerAndFollowIt)
{
    StartBench(SchemaHeader("p.png", "__V2") + Variants(3));
    Open(0);
    const QList<TVariantButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 3);

    // Placed from the size of the field's client area, in its coordinates.
    auto checkColumn = [&] {
        const QRect client = Field()->rect();
        // The border takes two pixels per side, so the client area is 4 smaller in each direction.
        EXPECT_EQ(Field()->size(), m_form->panWorkfield->size() - QSize(4, 4));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(buttons[i]->parentWidget(), Field());
            EXPECT_EQ(buttons[i]->size(), QSize(70, 60));
            // For a 741-wide client area, x = 665. The right edge is then 665 + 69 = 734, six
            // pixels from client.right() at 740.
            EXPECT_EQ(buttons[i]->x(), client.width() - 76);
            // Rows are 61 apart: a 60-pixel button and a one-pixel gap. With height 350, the rows
            // are at 162, 223 and 284, and the last one's bottom, 343, is six pixels above 349.
            EXPECT_EQ(buttons[i]->y(), client.height() - 5 + (i - 3) * 61);
            EXPECT_EQ(client.right() - buttons[i]->geometry().right(), 6);
            EXPECT_EQ(client.bottom() - buttons[i]->geometry().bottom(), 6 + (2 - i) * 61);
        }
    };
    checkColumn();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->text(), QStringLiteral("В%1").arg(i + 1));
        EXPECT_EQ(buttons[i]->HelpKeyword, QStringLiteral("__V%1").arg(i + 1));
        EXPECT_EQ(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Only the start variant, __V2, is bold and lit.
        EXPECT_EQ(buttons[i]->font().bold(), i == 1);
        EXPECT_TRUE(ShowsGlyph(buttons[i], i == 1 ? "GREEN_ON" : "GREEN_OFF"));
    }
    EXPECT_EQ(m_form->FActiveVariantButton, buttons[1]);

    // Growing the window must move the column so it keeps the same offsets from the new corner.
    m_form->showNormal();
    m_form->resize(m_form->width() + 57, m_form->height() + 33);
    checkColumn();
}

TEST_F(WorkbenchTest, ThreeThenTwoThenOneVariants)
{
    // Each chapter has its own schema with that many variants.
    for (int n : {3, 2, 1})
        Schema(QStringLiteral("s%1.ini").arg(n), SchemaHeader("p.png", "__V1") + Variants(n));
    Start(Lab(ExperimentSection("E3", 1, "s3.ini") + ExperimentSection("E2", 2, "s2.ini") +
              ExperimentSection("E1", 3, "s1.ini")));
    // Moving from chapter to chapter must drop the old chapter's buttons. The one-variant chapter
    // shows none.
    for (const auto& [chapter, buttons] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 0}}) {
        SCOPED_TRACE(chapter);
        Open(chapter);
        EXPECT_EQ(Buttons().size(), buttons);
        EXPECT_EQ(m_form->FActiveVariantButton != nullptr, buttons > 0);
    }
}

TEST_F(WorkbenchTest, MissingStartVariantMarksNoButtonUntilTheFirstClick)
{
    StartBench(SchemaHeader("p.png", "__Nowhere") + Variants(3));
    // An unknown start variant gives one message box at start-up, before the chapter is opened.
    ASSERT_EQ(BoxesOf(platform::BoxKind::ShowMessage).size(), 1);
    Open(0);
    QList<TVariantButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 3);
    for (TVariantButton* button : buttons) {
        EXPECT_FALSE(button->font().bold());
        EXPECT_TRUE(ShowsGlyph(button, "GREEN_OFF"));
    }
    EXPECT_EQ(m_form->FActiveVariantButton, nullptr);

    // The first click marks a button and selects its variant, even when no start variant was
    // marked.
    buttons[2]->click();
    EXPECT_EQ(Experiment()->CurrentVariant, QStringLiteral("__V3"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->font().bold(), i == 2);
        EXPECT_TRUE(ShowsGlyph(buttons[i], i == 2 ? "GREEN_ON" : "GREEN_OFF"));
    }
    EXPECT_EQ(m_form->FActiveVariantButton, buttons[2]);
}

TEST_F(WorkbenchTest, VariantClickLoadsItsPictureInPlaceAndRefreshesTheTexts)
{
    // Set before StartBench, so the texts use a comma.
    LocaleGuard locale("ru_RU");
    Picture("q.png", QSize(120, 80), Qt::green);
    StartBench(SchemaHeader("p.png", "__V1") + Variants(1) +
               "[__V2]\nTitle=В2\nImageFile=q.png\n" + BenchDevices());
    Open(0);
    const QList<TVariantButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2);
    const QPoint picture = m_form->imgSchema->pos();
    const QRect label = Label(Current)->geometry();

    // The device value is changed behind the form's back, so only a refresh can show it.
    Experiment()->Devices.Items(Current)->Value = 7;
    buttons[1]->click();
    // The new picture keeps the old corner instead of being centred by its own size.
    EXPECT_EQ(m_form->imgSchema->pos(), picture);  // not centred again
    EXPECT_EQ(m_form->imgSchema->size(), QSize(120, 80));
    EXPECT_EQ(m_form->imgSchema->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
    // Device controls keep their places; only their texts are refreshed.
    EXPECT_EQ(Label(Current)->pos(), label.topLeft());
    EXPECT_EQ(Label(Current)->text(), QStringLiteral("7,00 мА"));
    EXPECT_TRUE(ShowsGlyph(buttons[0], "GREEN_OFF"));
    EXPECT_FALSE(buttons[0]->font().bold());

    // Clicking the selected variant again reloads its picture and refreshes.
    Picture("q.png", QSize(60, 40), Qt::blue);
    Experiment()->Devices.Items(Current)->Value = 3;
    buttons[1]->click();
    EXPECT_EQ(m_form->imgSchema->size(), QSize(60, 40));
    EXPECT_EQ(Label(Current)->text(), QStringLiteral("3,00 мА"));
    EXPECT_TRUE(buttons[1]->font().bold());
    EXPECT_TRUE(ShowsGlyph(buttons[1], "GREEN_ON"));
    EXPECT_EQ(m_form->FActiveVariantButton, buttons[1]);
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

TEST_F(WorkbenchTest, VariantWhosePictureCannotBeLoadedEndsTheClickAfterMarkingIt)
{
    LocaleGuard locale("ru_RU");
    StartBench(SchemaHeader("p.png", "__V1") + Variants(1) + "[__V2]\nTitle=В2\nImageFile=missing.png\n" +
               "[__V3]\nTitle=В3\nImageFile=p.png\n" + BenchDevices());
    Open(0);
    const QList<TVariantButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 3);

    // As above, a changed value reveals whether the click refreshed the texts.
    Experiment()->Devices.Items(Current)->Value = 9;
    buttons[1]->click();
    // The missing file gives one error box, and the old 200 x 100 picture stays.
    EXPECT_EQ(BoxesOf(platform::BoxKind::ErrorBox).size(), 1);
    EXPECT_EQ(m_form->imgSchema->size(), QSize(200, 100));
    EXPECT_EQ(Label(Current)->text(), QStringLiteral("2,50 мА"));  // no refresh after the failure
    // The variant is still selected, and its button lit, before the load fails.
    EXPECT_EQ(Experiment()->CurrentVariant, QStringLiteral("__V2"));
    EXPECT_TRUE(ShowsGlyph(buttons[1], "GREEN_ON"));

    // The next click leaves only its own button lit.
    buttons[2]->click();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->font().bold(), i == 2);
        EXPECT_TRUE(ShowsGlyph(buttons[i], i == 2 ? "GREEN_ON" : "GREEN_OFF"));
    }
    // A later successful click refreshes, picking up the value set before the failed one.
    EXPECT_EQ(Label(Current)->text(), QStringLiteral("9,00 мА"));
}

// ---------------------------------------------------------------- pictures that cannot be loaded

struct BadPictureCase {
    const char* label;
    const char* file;
    // Left empty for the missing case, so that no file is written.
    QByteArray bytes;  // written when not empty
};

void PrintTo(const BadPictureCase& c, std::ostream* os) { *os << c.label; }

class BadPictureTest : public WorkbenchTest, public ::testing::WithParamInterface<BadPictureCase> {};

TEST_P(BadPictureTest, ShowsTheErrorBoxAndLeavesTheFieldEmptyWithTheOldPicture)
{
    const BadPictureCase& c = GetParam();
    // Only the damaged and unknown-extension cases create a file.
    if (!c.bytes.isEmpty()) m_start.writeBytes(QStringLiteral("lab/") + c.file, c.bytes);
    Schema("good.ini", SchemaHeader("p.png", "__V1") + Variants(2) + BenchDevices());
    Schema("bad.ini", SchemaHeader(c.file, "") + BenchDevices());
    Start(Lab(ExperimentSection("Good", 1, "good.ini") + ExperimentSection("Bad", 2, "bad.ini")));
    Open(0);
    // cacheKey identifies the pixmap, so an equal key later means the good chapter's picture was
    // kept untouched.
    const qint64 picture = m_form->imgSchema->pixmap().cacheKey();

    Open(1);
    EXPECT_EQ(BoxesOf(platform::BoxKind::ErrorBox).size(), 1);
    // The failed build empties the device list and removes every control and button from the
    // field.
    EXPECT_TRUE(DeviceControls.isEmpty());
    EXPECT_EQ(CountOnField<TDevLabel>() + CountOnField<TDevEdit>() + CountOnField<TDevShape>(), 0);
    EXPECT_TRUE(Buttons().isEmpty());
    EXPECT_EQ(m_form->FActiveVariantButton, nullptr);
    EXPECT_EQ(m_form->imgSchema->pixmap().cacheKey(), picture);

    // The next showing builds afresh.
    Open(0);
    // Reopening the good chapter restores its six controls and two buttons.
    EXPECT_EQ(DeviceControls.size(), 6);
    EXPECT_EQ(Buttons().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadPictureTest,
    ::testing::Values(BadPictureCase{"missing", "missing.png", {}},
                      BadPictureCase{"damaged", "damaged.png", QByteArray("\x89PNG\r\n\x1a\n broken", 16)},
                      BadPictureCase{"unknownExtension", "scheme.xyz", QByteArray("whatever")}),
    [](const auto& info) { return std::string(info.param.label); });

// A picture beside the lab folder, named from inside it, is a file that
// cannot be opened; the message names it as the schema does.
TEST_F(WorkbenchTest, PictureOutsideTheLabFolderCannotBeOpened)
{
    // Written beside the lab folder, not inside it.
    Picture(QStringLiteral("../outside.png"), QSize(50, 50));
    // The schema names it with a backslash and a parent step.
    StartBench(SchemaHeader("..\\outside.png", "") + BenchDevices());
    Open(0);
    const QList<platform::BoxRequest> errors = BoxesOf(platform::BoxKind::ErrorBox);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].text, QStringLiteral("Cannot open file .\\..\\outside.png."));
    EXPECT_TRUE(DeviceControls.isEmpty());
}

// A picture name that stands for a FIFO, a socket or a folder names a file
// that cannot be opened: the build, or the variant click, ends at once with
// the error box and never waits on the FIFO.
TEST_F(WorkbenchTest, PictureThatIsNoRegularFileCannotBeOpened)
{
    // Each name ends in .png, so only the file kind, not the suffix, can make it fail.
    m_start.makeFifo(QStringLiteral("lab/pipe.png"));
    m_start.makeSocket(QStringLiteral("lab/socket.png"));
    // Writing an inner file makes folder.png a directory.
    m_start.writeBytes(QStringLiteral("lab/folder.png/inner.png"), "x");
    const char* const pictures[] = {"pipe.png", "socket.png", "folder.png"};
    QString chapters;
    for (int i = 0; i < 3; ++i) {
        const QString schema = QStringLiteral("s%1.ini").arg(i);
        Schema(schema, SchemaHeader(pictures[i], "") + BenchDevices());
        chapters += ExperimentSection(QStringLiteral("E%1").arg(i), i + 1, schema);
    }
    Schema(QStringLiteral("v.ini"), SchemaHeader("p.png", "__V1") + QStringLiteral("[__V1]\nTitle=В1\nImageFile=p.png\n") +
                                        QStringLiteral("[__V2]\nTitle=В2\nImageFile=pipe.png\n") + BenchDevices());
    Start(Lab(chapters + ExperimentSection(QStringLiteral("V"), 4, QStringLiteral("v.ini"))));
    for (int i = 0; i < 3; ++i) {
        // Cleared so each chapter's check counts only its own error.
        m_boxes.clear();
        Open(i);
        const QList<platform::BoxRequest> errors = BoxesOf(platform::BoxKind::ErrorBox);
        ASSERT_EQ(errors.size(), 1) << pictures[i];
        EXPECT_EQ(errors[0].text, QStringLiteral("Cannot open file ./%1.").arg(pictures[i]));
        EXPECT_TRUE(DeviceControls.isEmpty()) << pictures[i];
    }

    m_boxes.clear();
    Open(3);
    // The variant chapter builds normally, since its start picture is p.png.
    ASSERT_EQ(Buttons().size(), 2);
    // The second variant points at the FIFO.
    Buttons()[1]->click();
    const QList<platform::BoxRequest> errors = BoxesOf(platform::BoxKind::ErrorBox);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].text, QStringLiteral("Cannot open file ./pipe.png."));
    EXPECT_EQ(DeviceControls.size(), 6);  // the controls of the build stay
}

// ---------------------------------------------------------------- hovering

struct HintCase {
    const char* label;
    const char* hint;
    const char* line1;
    const char* line2;
    const char* caption;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.label; }

class HintTest : public WorkbenchTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintTest, HoverShowsTheHintInTheDescriptionPanel)
{
    const HintCase& c = GetParam();
    // The lone area is device 0.
    StartBench(SchemaHeader("p.png", "") + Area("A", 10, 10, QString::fromUtf8(c.hint)));
    Open(0);
    // Only the move is sent, with no click.
    SendMove(Shape(0));

    EXPECT_TRUE(m_form->panDescription->isVisible());
    EXPECT_EQ(m_form->lbDescr1->text(), QString::fromUtf8(c.line1));
    EXPECT_EQ(m_form->lbDescr2->text(), QString::fromUtf8(c.line2));
    EXPECT_EQ(m_form->panDescription->Caption(), QString::fromUtf8(c.caption));
    EXPECT_TRUE(Shape(0)->FrameShown());
    EXPECT_EQ(m_form->FHighlightedArea, Shape(0));
}

INSTANTIATE_TEST_SUITE_P(
    Hints, HintTest,
    ::testing::Values(HintCase{"oneBar", "Лазер|Полупроводниковый", "Лазер", "Полупроводниковый", ""},
                      HintCase{"noBar", "Лазерный диод", "", "", "Лазерный диод"},
                      HintCase{"endingBar", "Лазер|", "", "", "Лазер"},
                      HintCase{"startingBar", "|Только вторая", "", "Только вторая", ""},
                      HintCase{"twoBars", "A|b|c", "A", "b|c", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WorkbenchTest, HoverMovesFromAreaToAreaAndHidesOverThePicture)
{
    StartBench(SchemaHeader("p.png", "__V1") + Variants(2) + BenchDevices());
    Open(0);

    SendMove(Shape(AreaA));
    SendMove(Shape(AreaB));
    // Moving to a second area unframes the first, so only one area is framed at a time.
    EXPECT_EQ(FramedShapes(), QList<TDevShape*>{Shape(AreaB)});
    EXPECT_EQ(m_form->lbDescr1->text(), QStringLiteral("Волокно"));
    EXPECT_EQ(m_form->lbDescr2->text(), QStringLiteral("Одномодовое"));

    // An area without a hint unframes the last one and leaves its description.
    SendMove(Shape(AreaEmpty));
    EXPECT_TRUE(FramedShapes().isEmpty());
    EXPECT_TRUE(m_form->panDescription->isVisible());
    EXPECT_EQ(m_form->lbDescr1->text(), QStringLiteral("Волокно"));
    // The highlighted area is still the last one that had a hint.
    EXPECT_EQ(m_form->FHighlightedArea, Shape(AreaB));

    // A move over the bare picture hides the panel.
    SendMove(m_form->imgSchema);
    EXPECT_FALSE(m_form->panDescription->isVisible());
    EXPECT_TRUE(FramedShapes().isEmpty());
}

TEST_F(WorkbenchTest, MovesOverLabelsBoxesButtonsAndThePanelChangeNothing)
{
    StartBench(SchemaHeader("p.png", "__V1") + Variants(2) + BenchDevices());
    Open(0);
    SendMove(Shape(AreaA));
    // Labels, measurement boxes, variant buttons and the panel itself must leave both the panel
    // and the frame as they were.
    for (QWidget* over : {static_cast<QWidget*>(Label(Current)), DeviceControls[Power],
                          static_cast<QWidget*>(Buttons().first()), static_cast<QWidget*>(m_form->panDescription),
                          static_cast<QWidget*>(m_form->lbDescr2)}) {
        SCOPED_TRACE(over->metaObject()->className());
        SendMove(over);
        EXPECT_TRUE(m_form->panDescription->isVisible());
        EXPECT_EQ(FramedShapes(), QList<TDevShape*>{Shape(AreaA)});
    }

    const QPoint bare(3, 3);
    // The picture is centred and much smaller than the field, so this corner is bare; the assert
    // guards that premise.
    ASSERT_EQ(Field()->childAt(bare), nullptr);
    // A move over the bare field hides the panel and unframes the area.
    SendMove(Field(), bare);
    EXPECT_FALSE(m_form->panDescription->isVisible());
    EXPECT_TRUE(FramedShapes().isEmpty());
}

TEST_F(WorkbenchTest, DescriptionStaysShownAcrossARevisitWithNoAreaFramed)
{
    StartBench(SchemaHeader("p.png", "") + BenchDevices());
    Open(0);
    SendMove(Shape(AreaA));
    m_form->btStop->click();
    Open(0);

    // After the revisit, the old description is still shown while the framing and the highlight
    // are reset.
    EXPECT_TRUE(m_form->panDescription->isVisible());
    EXPECT_EQ(m_form->lbDescr1->text(), QStringLiteral("Лазер"));
    EXPECT_TRUE(FramedShapes().isEmpty());
    EXPECT_EQ(m_form->FHighlightedArea, nullptr);

    SendMove(m_form->imgSchema);
    EXPECT_FALSE(m_form->panDescription->isVisible());
}

// ---------------------------------------------------------------- clicking a device

TEST_F(WorkbenchTest, FixedDeviceOnlyBeeps)
{
    StartBench(SchemaHeader("p.png", "") + BenchDevices());
    Open(0);
    const QString text = Label(Temperature)->text();
    SendClick(Label(Temperature));

    // The only effect is a single beep: no dialog opens and nothing changes.
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    EXPECT_EQ(m_boxes.boxes().first().kind, platform::BoxKind::Beep);
    EXPECT_FALSE(DeviceDlg->isVisible());
    // The fixed value from the schema is untouched.
    EXPECT_EQ(Experiment()->Devices.Items(Temperature)->Value, 25);
    EXPECT_EQ(Label(Temperature)->text(), text);
}

struct DialogCase {
    const char* label;
    // True presses BitBtn1 and false presses BitBtn2.
    bool confirm;
    // The value the device must hold afterwards.
    double value;
    const char* text;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.label; }

class ValueDialogTest : public WorkbenchTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ValueDialogTest, AdjustableDeviceTakesTheConfirmedValue)
{
    const DialogCase& c = GetParam();
    LocaleGuard locale("ru_RU");
    StartBench(SchemaHeader("p.png", "") + BenchDevices());
    Open(0);

    QString caption, instruction;
    // Queued with zero delay, so it runs in the event loop entered while the click is being
    // handled, that is, while the dialog is up. It reads the caption and text, then types and
    // answers.
    QTimer::singleShot(0, DeviceDlg, [&] {
        caption = DeviceDlg->windowTitle();
        instruction = DeviceDlg->lbInstructions->text();
        // A comma, because the locale is ru_RU.
        DeviceDlg->edValue->setText(QStringLiteral("7,5"));
        (c.confirm ? DeviceDlg->BitBtn1 : DeviceDlg->BitBtn2)->click();
    });
    SendClick(Label(Current));

    EXPECT_EQ(caption, QStringLiteral("Значение"));
    // The instruction is the device's title followed by a colon.
    EXPECT_EQ(instruction, QStringLiteral("Ток:"));
    EXPECT_FALSE(DeviceDlg->isVisible());
    // 7.5 and 2.5 are exact in binary, so an exact comparison holds.
    EXPECT_EQ(Experiment()->Devices.Items(Current)->Value, c.value);
    // Cancelling keeps the schema's 2.5, and its label text does not change.
    EXPECT_EQ(Label(Current)->text(), QString::fromUtf8(c.text));
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

// Both cases type 7,5; only the pressed button differs.
INSTANTIATE_TEST_SUITE_P(Answers, ValueDialogTest,
                         ::testing::Values(DialogCase{"confirmed", true, 7.5, "7,50 мА"},
                                           DialogCase{"cancelled", false, 2.5, "2,50 мА"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
