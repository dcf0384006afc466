/*
 * Checks the quiz results dialog: ShowResults takes the right and total counts and blocks in a
 * modal loop. Tests close it from inside that loop and then read the labels, which keep their
 * values. Wrong answers are total minus right, and the percentage follows the locale with two
 * decimals. The percentage colour mixes red and green from 128 in these cases, held to 0 and 255
 * when the ratio leaves 0 to 1.
 */
#include "testfiles.h"
#include "uResultDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::LocaleGuard;

namespace {

struct ResultCase {
    qint32 right;
    qint32 total;
    const char* totalText;
    const char* rightText;
    const char* wrongText;
    const char* percentText;
    // In the cases shown, red and green add up to 128, except where one of them is held at 0 or
    // 255.
    int red;
    int green;
};

// Shows the dialog and closes it from inside its modal loop with the key or
// the button; the values stay on the labels afterwards.
void ShowAndClose(TResultsDlg& dialog, qint32 right, qint32 total, int key = 0)
{
    bool wasShown = false;
    QTimer::singleShot(0, &dialog, [&] {
        wasShown = dialog.isVisible();
        if (key == 0) {
            // The click alone must close the dialog, so the key is not sent as well.
            dialog.bbClose->click();
            return;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
    });
    dialog.ShowResults(right, total);
    // The dialog must have been visible during the loop and hidden once ShowResults returns.
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(dialog.isVisible());
}

// The colour is read from the label's WindowText palette entry.
QColor PercentColour(const TResultsDlg& dialog) { return dialog.lbProcent->palette().color(QPalette::WindowText); }

class ResultsDialogValues : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultsDialogValues, ShowsCountsPercentageAndColour)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    const ResultCase& c = GetParam();
    TResultsDlg dialog;
    ShowAndClose(dialog, c.right, c.total);
    EXPECT_EQ(dialog.lbTotal->text(), QString::fromUtf8(c.totalText));
    EXPECT_EQ(dialog.lbRight->text(), QString::fromUtf8(c.rightText));
    EXPECT_EQ(dialog.lbWrong->text(), QString::fromUtf8(c.wrongText));
    EXPECT_EQ(dialog.lbProcent->text(), QString::fromUtf8(c.percentText));
    EXPECT_EQ(PercentColour(dialog), QColor(c.red, c.green, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Quizzes, ResultsDialogValues,
    ::testing::Values(ResultCase{0, 0, "0", "0", "0", "0,00%", 128, 0},
                      ResultCase{5, 5, "5", "5", "0", "100,00%", 0, 128},
                      ResultCase{2, 3, "3", "2", "1", "66,67%", 43, 85},
                      ResultCase{3, 8, "8", "3", "5", "37,50%", 80, 48},
                      ResultCase{7, 10, "10", "7", "3", "70,00%", 38, 90},
                      ResultCase{1, 256, "256", "1", "255", "0,39%", 128, 0},   // c = 0.5 -> 0
                      ResultCase{3, 256, "256", "3", "253", "1,17%", 126, 2},   // c = 1.5 -> 2
                      // More right lines than questions: numbers as computed,
                      // the colour held to the ends of its components.
                      ResultCase{6, 2, "2", "6", "-4", "300,00%", 0, 255},
                      ResultCase{3, -4, "-4", "3", "-7", "0,00%", 128, 0}));

TEST(ResultsDialog, PercentageFollowsTheLocale)
{
    LocaleGuard point(QStringLiteral("en_US"));
    TResultsDlg dialog;
    ShowAndClose(dialog, 2, 3);
    EXPECT_EQ(dialog.lbProcent->text(), QStringLiteral("66.67%"));
}

TEST(ResultsDialog, SecondShowingReplacesEverything)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    TResultsDlg dialog;
    ShowAndClose(dialog, 7, 10);
    // Results of 0 of 4 after 7 of 10 must leave nothing of the first showing on the labels or in
    // the colour.
    ShowAndClose(dialog, 0, 4);
    EXPECT_EQ(dialog.lbTotal->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.lbRight->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.lbWrong->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.lbProcent->text(), QStringLiteral("0,00%"));
    EXPECT_EQ(PercentColour(dialog), QColor(128, 0, 0));
}

TEST(ResultsDialog, EnterAndEscapeClose)
{
    TResultsDlg dialog;
    ShowAndClose(dialog, 1, 2, Qt::Key_Return);
    // Both keys are sent to the dialog itself; each must hide it within the same key event.
    ShowAndClose(dialog, 1, 2, Qt::Key_Escape);
}

// The frame, not only the client area, stands in the middle of the screen,
// from the first showing on and after the dialog was moved away.
TEST(ResultsDialog, EveryShowingIsCentredOnThePrimaryScreen)
{
    const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
    TResultsDlg dialog;
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        QRect frame;
        QTimer::singleShot(0, &dialog, [&] {
            frame = dialog.frameGeometry();
            dialog.bbClose->click();
        });
        dialog.ShowResults(1, 2);
        // A frame wider than the client area means decorations were added, so the outer frame is
        // what gets centred.
        EXPECT_GT(frame.width(), dialog.width());
        EXPECT_LE(std::abs(frame.center().x() - middle.x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - middle.y()), 1);
        // Moving the dialog away checks that the next showing centres it again.
        dialog.move(3, 5);
    }
}

TEST(ResultsDialog, FixedToolWindowWithoutCloseBox)
{
    TResultsDlg dialog;
    EXPECT_EQ(dialog.size(), QSize(346, 308));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
    // With neither the close-button nor the system-menu hint set, the dialog can only be closed
    // with its button or the keys.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
}

}  // namespace
