// The lab shell's dialogs on a real desktop, opened over a shown owner
// window: from the first opening on, the window manager's frame stands where
// the dialog computes its place, and the results dialog's caption is empty in
// the window system, not the program's name.

#include "inifile.h"
#include "testfiles.h"
#include "uAboutBox.h"
#include "uClasses.h"
#include "uDeviceDlg.h"
#include "uResultDlg.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using testing_support::WaitFor;

namespace {

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// What another X client reads about the window: the output of the tool.
QString Ask(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(testing_support::GenerousWaitMs)) ADD_FAILURE() << tool.toStdString() << " did not end";
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of a property of the window as xprop prints it: the text after
// "=", or nothing when the property is not there.
std::optional<QString> Property(WId window, const char* name)
{
    const QString line =
        Ask(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)});
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    return line.mid(equals + 1).trimmed();
}

// Runs the step inside the modal loop that opening the dialog starts.
void During(QObject* dialog, std::function<void()> step) { QTimer::singleShot(0, dialog, std::move(step)); }

// The frame of the shown window on the screen, as the X server has it once
// the window manager has mapped it: the client area's place and size, grown
// by the frame extents that the window manager wrote on the window.
QRect FrameOnScreen(QWidget& dialog)
{
    const QStringList window{QStringLiteral("-id"), QString::number(dialog.winId())};
    QString info;
    if (!WaitFor([&] {
            info = Ask(QStringLiteral("xwininfo"), window);
            return info.contains(QStringLiteral("Map State: IsViewable"));
        }))
        return {};
    const QStringList sides =
        Property(dialog.winId(), "_NET_FRAME_EXTENTS").value_or(QString()).split(u',');  // left, right, top, bottom
    if (sides.size() != 4) return {};
    const auto field = [&](const QString& name) {
        return info.section(name + QStringLiteral(":"), 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect client(field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
                       field(QStringLiteral("Width")), field(QStringLiteral("Height")));
    return client.marginsAdded(QMargins(sides[0].toInt(), sides[2].toInt(), sides[1].toInt(), sides[3].toInt()));
}

class DesktopDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 300);
        owner.show();
        ASSERT_TRUE(WaitFor([&] { return owner.isVisible() && owner.frameGeometry().size() != owner.size(); }));
    }

    QWidget owner;
};

TEST_F(DesktopDialogs, ResultsDialogHasAnEmptyTitleAlsoOnANewNativeWindow)
{
    TResultsDlg dialog(&owner);
    QList<WId> windows;
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        std::optional<QString> netName, name;
        During(&dialog, [&] {
            FrameOnScreen(dialog);
            windows << dialog.winId();
            netName = Property(dialog.winId(), "_NET_WM_NAME");
            name = Property(dialog.winId(), "WM_NAME");
            dialog.bbClose->click();
        });
        dialog.ShowResults(3, 4);
        // There, and empty: xprop prints nothing after the "=".
        EXPECT_EQ(netName, QString());
        EXPECT_EQ(name, QString());
        // New window flags give the dialog a new native window at its next showing.
        dialog.setWindowFlags(dialog.windowFlags());
    }
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[0], windows[1]);
}

struct ValuePlacementCase {
    const char* label;
    int fromRight;  // the point's distance from the screen's right edge
    int fromBottom;
    bool pushedLeft;
    bool pushedUp;
};

void PrintTo(const ValuePlacementCase& c, std::ostream* os) { *os << c.label; }

class DesktopValueDialog : public DesktopDialogs, public ::testing::WithParamInterface<ValuePlacementCase> {};

TEST_P(DesktopValueDialog, EveryOpeningPutsTheFrameWhereTheDialogComputesIt)
{
    const ValuePlacementCase& c = GetParam();
    testing_support::TempDir folder;
    folder.writeAnsi(QStringLiteral("s.ini"),
                     QStringLiteral("[R]\nClass=Passive\nAjustable=1\nValue=5\nMin=0\nMax=10\n"));
    platform::TIniFile schema(folder.file(QStringLiteral("s.ini")));
    TPassiveDevice device(&schema, QStringLiteral("R"));
    TDeviceDlg dialog(&owner);
    const QPoint at(Screen().width() - c.fromRight, Screen().height() - c.fromBottom);
    // The first opening, and a later one after the dialog was moved away.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QRect frame;
        During(&dialog, [&] {
            frame = FrameOnScreen(dialog);
            dialog.BitBtn2->click();
        });
        dialog.Execute(at.x(), at.y(), &device);

        ASSERT_GT(frame.height(), dialog.height());  // framed, with a title bar
        const QPoint expected(c.pushedLeft ? Screen().width() - frame.width() : at.x(),
                              c.pushedUp ? Screen().height() - frame.height() : at.y());
        EXPECT_EQ(frame.topLeft(), expected);
        dialog.move(100, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DesktopValueDialog,
                         ::testing::Values(ValuePlacementCase{"middle", 700, 600, false, false},
                                           ValuePlacementCase{"nearTheRightEdge", 60, 600, true, false},
                                           ValuePlacementCase{"nearTheBottomEdge", 700, 100, false, true},
                                           ValuePlacementCase{"nearTheCorner", 5, 5, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

void ExpectCentred(const QRect& frame)
{
    const QPoint middle = Screen().center();
    EXPECT_LE(std::abs(frame.center().x() - middle.x()), 1) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(frame.center().y() - middle.y()), 1) << frame.x() << "," << frame.y();
}

// Shows a dialog twice through show, which returns once close is clicked,
// moving it away in between; its frame is centred on the screen each time.
void ExpectCentredOnEveryShowing(QWidget& dialog, QAbstractButton* close, const std::function<void()>& show)
{
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        QRect frame;
        During(&dialog, [&] {
            frame = FrameOnScreen(dialog);
            close->click();
        });
        show();
        ASSERT_GT(frame.height(), dialog.height());
        ExpectCentred(frame);
        dialog.move(100, 100);
    }
}

TEST_F(DesktopDialogs, AboutBoxIsCentredFromItsFirstShowing)
{
    TAboutDlg box(&owner);
    ExpectCentredOnEveryShowing(box, box.BitBtn1, [&] { box.ShowAbout(); });
}

TEST_F(DesktopDialogs, ResultsDialogIsCentredFromItsFirstShowing)
{
    TResultsDlg dialog(&owner);
    ExpectCentredOnEveryShowing(dialog, dialog.bbClose, [&] { dialog.ShowResults(1, 2); });
}

}  // namespace
