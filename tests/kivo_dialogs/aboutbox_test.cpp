/*
 * Checks the about box through its public widgets. ShowAbout blocks in a modal loop, so each check
 * runs from a zero-delay timer queued beforehand, and the box is closed with OK if the check left
 * it open. Key presses go straight to a chosen widget. A desktop URL handler collects file-open
 * requests, so the licence button can be checked without starting another program.
 */
#include "testfiles.h"
#include "uAboutBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

// Takes the desktop's "open" requests for files instead of starting a program.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Registers itself for file URLs opened through QDesktopServices. The slot is looked up by
    // name, so it must stay a slot called open.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Unregisters again so that later tests fall back to the platform's default handling of files.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// Opens the box and runs the step inside its modal loop; a step that leaves
// it open is followed by "OK".
int OpenAbout(TAboutDlg& box, const std::function<void()>& step)
{
    // A zero delay runs the lambda only once ShowAbout's modal loop is running and the box is
    // shown.
    QTimer::singleShot(0, &box, [&] {
        step();
        if (box.isVisible()) box.BitBtn1->click();
    });
    return box.ShowAbout();
}

void Key(QWidget* target, int key)
{
    // Only a press is sent, synchronously and with no release, so the box must react to the press
    // itself.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The frame stands in the middle of the screen whenever the box is shown,
// also the first time and after it was moved away.
TEST(AboutBox, EveryShowingIsCentredOnThePrimaryScreen)
{
    const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
    TAboutDlg box;
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        QRect frame;
        OpenAbout(box, [&] { frame = box.frameGeometry(); });
        // A frame wider than the client area shows that decorations were added, so the centring is
        // measured on the outer frame.
        EXPECT_GT(frame.width(), box.width());
        EXPECT_LE(std::abs(frame.center().x() - middle.x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - middle.y()), 1);
        // Moving the box away between showings proves that the second showing centres it again
        // rather than keeping the old place.
        box.move(3, 5);
    }
}

TEST(AboutBox, AlwaysOpensOnTheLabPage)
{
    TAboutDlg box;
    OpenAbout(box, [&] {
        // The first opening leaves another page current and closes the box with Escape, so the
        // second opening must switch back by itself.
        box.PageControl1->setCurrentWidget(box.TabSheet3);
        Key(box.PageControl1->currentWidget(), Qt::Key_Escape);
    });
    QWidget* shownFirst = nullptr;
    OpenAbout(box, [&] { shownFirst = box.PageControl1->currentWidget(); });
    EXPECT_EQ(shownFirst, box.TabSheet1);
    EXPECT_EQ(box.PageControl1->tabText(0), QStringLiteral("Лабораторная"));
    EXPECT_EQ(box.PageControl1->tabPosition(), QTabWidget::East);
}

TEST(AboutBox, EnterAndEscapeCloseWithOkWhereverTheFocusIs)
{
    TAboutDlg box;
    const std::function<void()> closers[] = {
        [&] { Key(box.BitBtn1, Qt::Key_Escape); },
        [&] { Key(box.Button1, Qt::Key_Escape); },
        [&] { Key(box.PageControl1->tabBar(), Qt::Key_Return); },
        [&] { Key(&box, Qt::Key_Enter); },
    };
    for (const auto& close : closers) {
        bool wasOpen = false;
        const int result = OpenAbout(box, [&] {
            wasOpen = box.isVisible();
            close();
            // The box must already be hidden when the key event returns, not later from the event
            // loop.
            EXPECT_FALSE(box.isVisible());
        });
        EXPECT_TRUE(wasOpen);
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

TEST(AboutBox, OkHoldsTheFocusOnFirstOpening)
{
    TAboutDlg box;
    QWidget* focused = nullptr;
    OpenAbout(box, [&] { focused = box.focusWidget(); });
    EXPECT_EQ(focused, box.BitBtn1);
}

// The opener fills the title, the author line and the description; the box
// shows them as given, the author line sized to its text.
TEST(AboutBox, ShowsTheTextsItWasGiven)
{
    TAboutDlg box;
    box.Label1->setText(QStringLiteral("Источники излучения ВОСП"));
    box.Label2->setText(QStringLiteral("Авторство: Иванов И. И."));
    box.Memo1->setPlainText(QStringLiteral("Описание лабораторной работы."));
    OpenAbout(box, [] {});
    EXPECT_EQ(box.Label2->text(), QStringLiteral("Авторство: Иванов И. И."));
    EXPECT_GE(box.Label2->width(), box.Label2->sizeHint().width());
    EXPECT_TRUE(box.Memo1->isReadOnly());
    EXPECT_EQ(box.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Clearing the author line before the second showing checks that the box never fills it in on
    // its own.
    box.Label2->clear();
    OpenAbout(box, [] {});
    EXPECT_TRUE(box.Label2->text().isEmpty());
}

TEST(AboutBox, LicenceButtonOpensTheFileNextToTheProgram)
{
    TempDir labFolder;
    // The working directory becomes an empty temporary folder, so only a path built from the
    // program's folder can match.
    CurrentDir insideTheLab(labFolder.path());
    OpenedFiles opened;
    TAboutDlg box;
    bool stayedOpen = false;
    OpenAbout(box, [&] {
        // The licence button lies on one of the pages, so that page is made current before the
        // click.
        box.PageControl1->setCurrentWidget(box.Button1->parentWidget());
        box.Button1->click();
        stayedOpen = box.isVisible();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(),
              QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt")));
    EXPECT_EQ(box.Button1->text(), QStringLiteral("Текст лицензии (LICENSE.TXT)"));
}

}  // namespace

#include "aboutbox_test.moc"
