/*
 * Checks the device value dialog against passive devices built from a schema file or given bounds
 * directly. The fixture owns one dialog, reused across openings, and a recorder that collects
 * message boxes instead of showing them. Execute blocks in a modal loop, so checks run from a
 * zero-delay timer and the dialog is cancelled if still open. Values are held in tenths: the arrow
 * control counts up from Min, and the track bar runs mirrored, so the track value plus the arrow
 * position always equals Min plus Max in tenths.
 */
#include "inifile.h"
#include "testfiles.h"
#include "uClasses.h"
#include "uDeviceDlg.h"
#include "uLocalization.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testing_support::BoxRecorder;
using testing_support::LocaleGuard;
using testing_support::TempDir;

namespace {

// An adjustable device read from a real schema file in Windows-1251.
class ValueDialog : public ::testing::Test {
protected:
    // Writes a one-device schema with the bounds and value as raw text, so the device's own
    // parsing of these numbers is exercised in the current locale.
    std::unique_ptr<TPassiveDevice> Device(const QString& min, const QString& max, const QString& value)
    {
        dir.writeAnsi(QStringLiteral("schema.ini"),
                      QStringLiteral("[R1]\nClass=Passive\nTitle=Резистор\nAjustable=1\nValue=%1\nMax=%2\nMin=%3\n")
                          .arg(value, max, min));
        platform::TIniFile ini(dir.file(QStringLiteral("schema.ini")));
        return std::make_unique<TPassiveDevice>(&ini, QStringLiteral("R1"));
    }
    // Builds the device from zero strings and then overwrites the numbers, so no locale parsing is
    // involved.
    std::unique_ptr<TPassiveDevice> Device(double min, double max, double value)
    {
        auto device = Device(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        device->Min = min;
        device->Max = max;
        device->Value = value;
        return device;
    }

    // Opens the dialog for the device and runs the step inside its modal
    // loop; a step that leaves the dialog open is followed by "Нет".
    bool Open(TPassiveDevice& device, const std::function<void()>& step, QPoint at = QPoint(100, 100))
    {
        // The step runs inside Execute's modal loop because of the zero delay.
        QTimer::singleShot(0, &dialog, [&] {
            step();
            if (dialog.isVisible()) dialog.BitBtn2->click();
        });
        // Returns Execute's result, which the tests expect true only when OK or Enter closed the
        // dialog.
        return dialog.Execute(at.x(), at.y(), &device);
    }

    void Key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    QString Text() const { return dialog.edValue->text(); }

    // The temporary folder must outlive the schema file that Device writes into it.
    TempDir dir;
    TDeviceDlg dialog;
    // Collects each message box the dialog asks for, so tests can count them and read their text,
    // caption, icon and owner.
    BoxRecorder boxes;
};

struct OpeningCase {
    double min, max, value;
    const char* text;
    // Expected arrow position in tenths, and the mirrored track value, min*10 + max*10 - upDown.
    // For 0..10 at 7.04: 70.4 rounds to 70, and the track value is 100 - 70 = 30.
    int upDown;
    int track;
};

class ValueDialogOpening : public ValueDialog, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(ValueDialogOpening, OpensAtTheValueInTenthsWithinTheBounds)
{
    LocaleGuard point(QStringLiteral("en_US"));
    const OpeningCase& c = GetParam();
    auto device = Device(c.min, c.max, c.value);
    Open(*device, [&] {
        // Out-of-range values are clamped before display: for 2..5 at 1 the position is 20 and the
        // track value is 20 + 50 - 20 = 50.
        EXPECT_EQ(Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.UpDown->Position(), c.upDown);
        EXPECT_EQ(dialog.tbTrack->value(), c.track);
        EXPECT_EQ(dialog.tbTrack->minimum(), qRound(c.min * 10));
        EXPECT_EQ(dialog.tbTrack->maximum(), qRound(c.max * 10));
    });
}

INSTANTIATE_TEST_SUITE_P(Devices, ValueDialogOpening,
                         ::testing::Values(OpeningCase{0, 10, 7.04, "7", 70, 30},
                                           OpeningCase{0, 10, 2.5, "2.5", 25, 75},
                                           OpeningCase{0, 10, 12, "10", 100, 0},     // above Max
                                           OpeningCase{2, 5, 1, "2", 20, 50},        // below Min
                                           OpeningCase{0, 10, 0.35, "0.3", 3, 97},   // 3.4999... in tenths
                                           OpeningCase{-1, 1, -0.5, "-0.5", -5, 5}));

TEST_F(ValueDialog, ConfirmingWithoutEditingReturnsTheShownTenth)
{
    auto device = Device(0, 10, 7.04);
    EXPECT_TRUE(Open(*device, [&] { dialog.BitBtn1->click(); }));
    // GetValue returns the tenth shown, not the device's 7.04.
    EXPECT_EQ(dialog.GetValue(), 7.0);
    EXPECT_EQ(device->Value, 7.04);  // the dialog never writes the device
}

TEST_F(ValueDialog, ReadsTheDeviceFromItsSchemaFileInTheUsersLocale)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    // In ru_RU the schema's decimal commas parse: -25 to 75 tenths, position 33, track value -25 +
    // 75 - 33 = 17.
    auto device = Device(QStringLiteral("-2,5"), QStringLiteral("7,5"), QStringLiteral("3,3"));
    Open(*device, [&] {
        EXPECT_EQ(Text(), QStringLiteral("3,3"));
        EXPECT_EQ(dialog.tbTrack->minimum(), -25);
        EXPECT_EQ(dialog.tbTrack->maximum(), 75);
        EXPECT_EQ(dialog.tbTrack->value(), 17);
    });
}

TEST_F(ValueDialog, PlacementKeepsTheWindowOnThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto device = Device(0, 10, 1);
    struct Placement {
        QPoint at;
        bool pushedLeft, pushedUp;
    };
    const Placement cases[] = {
        {QPoint(40, 50), false, false},
        {QPoint(screen.width() - 10, 50), true, false},
        {QPoint(40, screen.height() - 10), false, true},
        {QPoint(screen.width() + 300, screen.height() + 300), true, true},
        {QPoint(-20, -30), false, false},  // nothing corrected at the left or top
    };
    for (const Placement& c : cases) {
        Open(*device, [&] {
            const QRect outer = dialog.frameGeometry();
            // Only overflow past the right or bottom edge moves the window, to screen width or
            // height minus the frame size. This assumes the primary screen starts at the origin.
            const QPoint expected(c.pushedLeft ? screen.width() - outer.width() : c.at.x(),
                                  c.pushedUp ? screen.height() - outer.height() : c.at.y());
            EXPECT_EQ(outer.topLeft(), expected) << c.at.x() << "," << c.at.y();
        }, c.at);
    }
}

TEST_F(ValueDialog, TrackBarIsMirroredAndStepsByTenths)
{
    LocaleGuard point(QStringLiteral("en_US"));
    auto device = Device(2, 5, 5);
    QStringList texts;
    Open(*device, [&] {
        // At 2..5 with value 5 the position is 50, so the track value is 20 + 50 - 50 = 20.
        ASSERT_EQ(dialog.tbTrack->value(), 20);  // the top end stands for Max
        texts << Text();
        while (dialog.tbTrack->value() < dialog.tbTrack->maximum()) {
            dialog.tbTrack->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            // Each track step moves the position one tenth the other way: 70 is 20 + 50 in tenths.
            EXPECT_EQ(dialog.UpDown->Position(), 70 - dialog.tbTrack->value());
            texts << Text();
        }
    });
    // Track values 20 to 50 inclusive give 31 texts, from 5 down to 2; index 15 is track 35,
    // position 35, shown as 3.5.
    ASSERT_EQ(texts.size(), 31);
    EXPECT_EQ(texts.first(), QStringLiteral("5"));
    EXPECT_EQ(texts[1], QStringLiteral("4.9"));
    EXPECT_EQ(texts[15], QStringLiteral("3.5"));
    EXPECT_EQ(texts.last(), QStringLiteral("2"));
}

TEST_F(ValueDialog, ArrowClicksStepTheValueAndStopAtTheBounds)
{
    LocaleGuard point(QStringLiteral("en_US"));
    auto device = Device(0, 1, 0.9);
    Open(*device, [&] {
        dialog.UpDown->UpButton()->click();
        EXPECT_EQ(Text(), QStringLiteral("1"));
        // Position 10 at 0..1 gives track value 0 + 10 - 10 = 0.
        EXPECT_EQ(dialog.tbTrack->value(), 0);
        dialog.UpDown->UpButton()->click();  // no wrap at the end
        EXPECT_EQ(dialog.UpDown->Position(), 10);
        EXPECT_EQ(Text(), QStringLiteral("1"));
        dialog.UpDown->DownButton()->click();
        EXPECT_EQ(Text(), QStringLiteral("0.9"));
        EXPECT_EQ(dialog.tbTrack->value(), 1);
        // The arrow control is sized to match the edit's height.
        EXPECT_EQ(dialog.UpDown->height(), dialog.edValue->height());
    });
}

struct EditCase {
    double min, max, value;
    const char* typed;
    const char* shown;   // the text once the rules have settled
    bool confirms;       // whether "OK" then closes the dialog
    double confirmed;
};

class ValueDialogEditing : public ValueDialog, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ValueDialogEditing, TypedTextSettlesWithTheControls)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    const EditCase& c = GetParam();
    auto device = Device(c.min, c.max, c.value);
    const bool confirmed = Open(*device, [&] {
        // Typed text is rounded to tenths. If that tenth differs from the current position, the
        // controls move and the text is rewritten. Otherwise the text stays as typed and OK judges
        // it against the bounds. A lone minus or unparseable text counts as 0.
        dialog.edValue->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(Text(), QString::fromUtf8(c.shown));
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(confirmed, c.confirms);
    // A refused confirmation shows exactly one box and leaves the dialog open until the cancel in
    // Open.
    EXPECT_EQ(boxes.boxes().size(), c.confirms ? 0 : 1);
    if (c.confirms) {
        // The confirmed value comes from the text as finally shown, so 7,25 gives 7.25 although
        // the controls stand at 7,2.
        EXPECT_DOUBLE_EQ(dialog.GetValue(), c.confirmed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ValueDialogEditing,
    ::testing::Values(EditCase{0, 10, 7.2, "7,26", "7,3", true, 7.3},   // 72.6 -> 73 moves the track bar
                      EditCase{0, 10, 7.2, "7,25", "7,25", true, 7.25}, // 72.5 -> 72: nothing moves
                      EditCase{0, 10, 5, "-", "0", true, 0},            // a lone minus counts as 0
                      EditCase{0, 10, 5, "7.", "0", true, 0},           // a point in a comma locale
                      EditCase{2, 5, 3, "-", "2", true, 2},             // 0 held within the bounds
                      EditCase{0, 10, 0, "-", "-", false, 0},           // the track bar is there already
                      EditCase{2, 5, 2, "-", "-", false, 0},
                      EditCase{0, 10, 5, "0", "0", true, 0},            // exactly Min
                      EditCase{0, 10, 5, "10", "10", true, 10},         // exactly Max
                      EditCase{0, 10, 3.5, " 3,5e0 ", " 3,5e0 ", true, 3.5},
                      EditCase{0, 10, 5, "10,01", "10", true, 10},      // the track rule rewrites it
                      EditCase{2, 5, 3, "1,96", "2", true, 2}));

TEST_F(ValueDialog, NumberOutsideTheBoundsShowsTheBoxAndStaysOpen)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    auto device = Device(0, 10, 10);
    bool openAfterBox = false;
    QWidget* focusAfterBox = nullptr;
    Open(*device, [&] {
        // Focus is moved away first, to prove the refusal returns focus to the edit.
        dialog.tbTrack->setFocus();
        // 10,04 is 100.4 tenths, which rounds to where the controls stand
        // already: the text stays as typed and "OK" refuses it.
        dialog.edValue->setText(QStringLiteral("10,04"));
        ASSERT_EQ(Text(), QStringLiteral("10,04"));
        dialog.BitBtn1->click();
        openAfterBox = dialog.isVisible();
        focusAfterBox = dialog.focusWidget();
    });
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(focusAfterBox, dialog.edValue);
    ASSERT_EQ(boxes.boxes().size(), 1);
    const platform::BoxRequest& box = boxes.boxes().first();
    EXPECT_EQ(box.kind, platform::BoxKind::MessageBox);
    // The box text and caption come from the resource strings, and the dialog owns the box.
    EXPECT_EQ(box.text, LoadResText(resNumberInputError));
    EXPECT_EQ(box.caption, LoadResText(resAttentionCaption));
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.owner, &dialog);
}

TEST_F(ValueDialog, ClickOnTheThumbWritesTheTenthItStandsFor)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    auto device = Device(0, 10, 7.2);
    Open(*device, [&] {
        dialog.edValue->setText(QStringLiteral("7,25"));
        ASSERT_EQ(Text(), QStringLiteral("7,25"));
        // Pressing and releasing the thumb rewrites the text from the current position, 72 tenths,
        // replacing the typed 7,25.
        dialog.tbTrack->setSliderDown(true);
        dialog.tbTrack->setSliderDown(false);
        EXPECT_EQ(Text(), QStringLiteral("7,2"));
    });
}

TEST_F(ValueDialog, EnterInTheControlsConfirmsAndIsConsumed)
{
    auto device = Device(0, 10, 4);
    for (QWidget* control : {static_cast<QWidget*>(dialog.edValue), static_cast<QWidget*>(dialog.UpDown),
                             static_cast<QWidget*>(dialog.tbTrack)}) {
        bool editSawEnter = false;
        // Return must be consumed before the edit sees it, so returnPressed never fires, whichever
        // control has the key.
        const auto seen = QObject::connect(dialog.edValue, &QLineEdit::returnPressed, [&] { editSawEnter = true; });
        EXPECT_TRUE(Open(*device, [&] { Key(control, Qt::Key_Return); })) << control->metaObject()->className();
        EXPECT_FALSE(editSawEnter);
        QObject::disconnect(seen);
    }
    // All three openings confirm the untouched value 4.
    EXPECT_EQ(dialog.GetValue(), 4.0);
}

TEST_F(ValueDialog, EnterWithANumberOutsideTheBoundsKeepsTheDialogOpen)
{
    LocaleGuard point(QStringLiteral("en_US"));
    auto device = Device(0, 10, 0);
    bool stayedOpen = false;
    Open(*device, [&] {
        // abc counts as 0, where the controls already stand, so the text stays and Enter is
        // refused with one box.
        dialog.edValue->setText(QStringLiteral("abc"));
        Key(dialog.edValue, Qt::Key_Enter);
        stayedOpen = dialog.isVisible();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(ValueDialog, EscapeNoAndTheCloseBoxCancel)
{
    auto device = Device(0, 10, 4);
    const std::function<void()> cancels[] = {
        [&] { Key(dialog.edValue, Qt::Key_Escape); },
        [&] { Key(dialog.tbTrack, Qt::Key_Escape); },
        [&] { dialog.BitBtn2->click(); },
        [&] { dialog.close(); },
    };
    for (const auto& cancel : cancels) EXPECT_FALSE(Open(*device, cancel));
    // Closing with the window's close box is possible because the close-button hint is set.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(ValueDialog, EveryOpeningStartsAfreshFromTheDevice)
{
    LocaleGuard point(QStringLiteral("en_US"));
    auto first = Device(0, 10, 4);
    // The first opening is cancelled with the edit changed to 9; nothing of it may carry over.
    Open(*first, [&] { dialog.edValue->setText(QStringLiteral("9")); });
    auto second = Device(-5, 0, -1.5);
    dialog.setWindowTitle(QStringLiteral("Значение"));
    dialog.SetInstructions(QStringLiteral("Резистор:"));
    Open(*second, [&] {
        EXPECT_EQ(Text(), QStringLiteral("-1.5"));
        EXPECT_EQ(dialog.tbTrack->minimum(), -50);
        EXPECT_EQ(dialog.tbTrack->maximum(), 0);
        EXPECT_EQ(dialog.UpDown->Position(), -15);
        // Second device, -5..0 at -1.5: position -15, track value -50 + 0 + 15 = -35.
        EXPECT_EQ(dialog.tbTrack->value(), -35);
        EXPECT_EQ(dialog.lbInstructions->text(), QStringLiteral("Резистор:"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Значение"));
    });
}

}  // namespace
