/*
 * Checks the variant dialog (TForm2): which entries it takes as a variant, the box it raises for a
 * refused entry, and how it closes. chooseVariant queues a callback and then opens the dialog from
 * the main window. In that callback the dialog is filled and "OK" pressed once for each entry.
 * PressOnce hooks the observer in to record the message boxes, whether the dialog is still open,
 * and the edit text right after one press.
 */
#include "fotrel_windows.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace fotrel_testing;

namespace {

// The two refusal texts. The first is for an entry that is not a whole number, the second for a
// whole number outside 1 to 10.
const QString NotWhole = QStringLiteral("Введите целое число!");
const QString OutOfRange = QStringLiteral("Введите число в диапазоне от 1 до 10!");

struct EntryCase {
    QString entry;
    int accepted;     // the variant taken, or 0
    QString message;  // shown when the entry is refused
};

// What the dialog showed right after one press of "OK".
struct AfterPress {
    QStringList messages;
    bool dialogOpen = false;
    QString editText;
};

// The observer runs once the press has returned, before chooseVariant closes a dialog that is
// still open. So dialogOpen tells whether the press alone closed it.
AfterPress PressOnce(FotrelRun& run, const QString& entry)
{
    AfterPress seen;
    run.chooseVariant({entry}, [&](const QString&) {
        for (const platform::BoxRequest& box : run.boxes()) {
            EXPECT_EQ(box.kind, platform::BoxKind::ShowMessage);
            EXPECT_EQ(box.caption, platform::ApplicationTitle());
            seen.messages << box.text;
        }
        seen.dialogOpen = run.form2().isVisible();
        seen.editText = run.form2().Edit1->text();
    });
    return seen;
}

// A key pressed and let go while the target has the focus.
void SendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Unlike Press in the other tests, no focus is given and no text is carried.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

}  // namespace

// Accepted entries include leading blanks, a plus sign, leading zeros and four hex forms that all
// give 10. 2147483647 fits in an int and so is refused as out of range, while 2147483648 does not
// fit and is refused as not whole. A trailing blank or a leading tab is refused as not whole.
TEST(VariantDialog, AcceptsOnlyAWholeNumberFromOneToTen)
{
    const EntryCase cases[] = {
        {QStringLiteral("1"), 1, {}},
        {QStringLiteral("10"), 10, {}},
        {QStringLiteral("  7"), 7, {}},
        {QStringLiteral("+7"), 7, {}},
        {QStringLiteral("007"), 7, {}},
        {QStringLiteral("$A"), 10, {}},
        {QStringLiteral("0xA"), 10, {}},
        {QStringLiteral("xa"), 10, {}},
        {QStringLiteral("0X0a"), 10, {}},
        {QStringLiteral("0"), 0, OutOfRange},
        {QStringLiteral("11"), 0, OutOfRange},
        {QStringLiteral("-3"), 0, OutOfRange},
        {QStringLiteral("2147483647"), 0, OutOfRange},
        {QString(), 0, NotWhole},
        {QStringLiteral("abc"), 0, NotWhole},
        {QStringLiteral("1.5"), 0, NotWhole},
        {QStringLiteral("1,5"), 0, NotWhole},
        {QStringLiteral("5a"), 0, NotWhole},
        {QStringLiteral("5 "), 0, NotWhole},
        {QStringLiteral("2147483648"), 0, NotWhole},
        {QStringLiteral("0x"), 0, NotWhole},
        {QStringLiteral("$"), 0, NotWhole},
        {QStringLiteral("+"), 0, NotWhole},
        {QStringLiteral("\t5"), 0, NotWhole},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(("entry \"" + c.entry + "\"").toStdString());
        FotrelRun run;
        const AfterPress seen = PressOnce(run, c.entry);

        // When accepted, no box is raised, the dialog closes and the main caption names the
        // variant. When refused, exactly one box is raised, the dialog stays open with the entry
        // unchanged, and the greeting stays.
        if (c.accepted) {
            EXPECT_TRUE(seen.messages.isEmpty());
            EXPECT_FALSE(seen.dialogOpen);
            EXPECT_EQ(run.form1().StaticText1->text(), QStringLiteral("Ваш вариант ") + QString::number(c.accepted));
        } else {
            EXPECT_EQ(seen.messages, QStringList{c.message});
            EXPECT_TRUE(seen.dialogOpen);
            EXPECT_EQ(seen.editText, c.entry);
            EXPECT_EQ(run.form1().StaticText1->text(), Greeting());
        }
        EXPECT_EQ(run.form1().VariantNo, c.accepted);
    }
}

// After "abc" and "12" are refused, each with one box, "3" is accepted and closes the dialog.
TEST(VariantDialog, TakesACorrectedEntryAfterRefusals)
{
    FotrelRun run;
    run.chooseVariant({QStringLiteral("abc"), QStringLiteral("12"), QStringLiteral("3")});

    ASSERT_EQ(run.boxes().size(), 2);
    EXPECT_EQ(run.boxes()[0].text, NotWhole);
    EXPECT_EQ(run.boxes()[1].text, OutOfRange);
    EXPECT_EQ(run.form1().VariantNo, 3);
    EXPECT_EQ(run.form1().StaticText1->text(), QStringLiteral("Ваш вариант 3"));
    EXPECT_FALSE(run.form2().isVisible());
}

// The refused "5a" leaves the dialog open, and chooseVariant then closes it through the window
// system. VariantNo stays 0 and the greeting stays, yet the theory button is enabled as after a
// choice.
TEST(VariantDialog, WindowSystemCloseAfterARefusalLeavesTheVariantUnchosen)
{
    FotrelRun run;
    run.chooseVariant({QStringLiteral("5a")});

    EXPECT_FALSE(run.form2().isVisible());
    EXPECT_EQ(run.form1().VariantNo, 0);
    EXPECT_EQ(CaptureStage(run.form1()),
              (StageRow{false, true, false, false, true, 0, false, true, Greeting(), Quiz::Hidden, false, false}));
}

// "4" set before opening is cleared when the dialog opens. After that, Return, keypad Enter and
// Escape in the edit box neither accept the entry, close the dialog nor raise a box.
TEST(VariantDialog, OpensEmptyAndIgnoresEnterAndEscape)
{
    FotrelRun run;
    run.form2().Edit1->setText(QStringLiteral("4"));
    bool openedEmpty = false;
    bool stillOpen = false;
    QTimer::singleShot(0, &run.form2(), [&] {
        openedEmpty = run.form2().Edit1->text().isEmpty();
        run.form2().Edit1->setText(QStringLiteral("4"));
        SendKey(run.form2().Edit1, Qt::Key_Return);
        SendKey(run.form2().Edit1, Qt::Key_Enter);
        SendKey(run.form2().Edit1, Qt::Key_Escape);
        stillOpen = run.form2().isVisible();
        run.form2().close();
    });
    run.form1().SpeedButton2->click();

    EXPECT_TRUE(openedEmpty);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(run.form1().VariantNo, 0);
    EXPECT_TRUE(run.boxes().isEmpty());
}

TEST(VariantDialog, EnterOnTheFocusedOkButtonPressesIt)
{
    // Each key is sent with the modifier a real keyboard sends for it: none for Return,
    // KeypadModifier for keypad Enter.
    for (const auto& key : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        const Qt::Key code = key.first;
        const Qt::KeyboardModifier modifiers = key.second;
        SCOPED_TRACE(code == Qt::Key_Return ? "Return" : "keypad Enter");
        FotrelRun run;
        bool openedOnEnterInTheEditBox = false;
        QTimer::singleShot(0, &run.form2(), [&] {
            fotrel::TForm2& dialog = run.form2();
            QApplication::setActiveWindow(&dialog);
            dialog.Edit1->setText(QStringLiteral("7"));
            // Enter in the edit box must leave the dialog open. Only Enter on the focused "OK"
            // accepts 7.
            SendKey(dialog.Edit1, code, modifiers);
            openedOnEnterInTheEditBox = dialog.isVisible();
            dialog.Button1->setFocus();
            SendKey(dialog.Button1, code, modifiers);
            if (dialog.isVisible()) dialog.close();
        });
        run.form1().SpeedButton2->click();

        EXPECT_TRUE(openedOnEnterInTheEditBox);
        EXPECT_EQ(run.form1().VariantNo, 7);
        EXPECT_EQ(run.form1().StaticText1->text(), QStringLiteral("Ваш вариант 7"));
        EXPECT_TRUE(run.boxes().isEmpty());
    }
}

