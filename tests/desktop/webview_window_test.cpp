// The main windows keep their one native window when their web view first
// shows a page: the same X window, and for the lab shell the maximized frame
// that covers the screen's work area.

#include "Unit1.h"
#include "htmlview.h"
#include "testfiles.h"
#include "uMenuForm.h"
#include "webbrowser.h"
#include "xserver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::XServerView;

// Geometry as the window manager reports it, for the failure messages.
void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
}

namespace {

// Counts the native window changes of a top-level.
class WindowChanges : public QObject {
public:
    explicit WindowChanges(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange) ++count;
        return false;
    }
};

// What the window system sees of a top-level.
struct NativeWindow {
    WId id;
    bool maximized;
    QRect frame;
};

NativeWindow Capture(QWidget& window)
{
    return {window.windowHandle() ? window.windowHandle()->winId() : 0, window.isMaximized(), window.frameGeometry()};
}

// Waits until the window manager has taken what the program asked of it and
// the program sees its window as the X server has it.
bool Settled(XServerView& x, QWidget& window)
{
    return x.WaitForWindowManagerAfterTheProgram() &&
           WaitFor([&] { return window.geometry() == x.ClientArea(window.winId()); });
}

}  // namespace

TEST(DesktopWebViewWindow, LabShellStaysOneMaximizedWindowWhenItsFirstPageShows)
{
    RuntimeFolder runtime;
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral(DEMO_LAB_PACKAGE)});
    ASSERT_TRUE(form->StartedUp());
    WindowChanges changes(form.get());
    XServerView x;
    // The menu comes first, then the page renderer and the page's warm-up,
    // which shows the HTML page beneath the menu and hides it at its end.
    bool started = false;
    QObject::connect(form->FHTMLView, &platform::THTMLViewer::RendererStarted, [&] { started = true; });
    form->show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(WaitFor([&] {
        return form->frameGeometry().size() == available.size() && started && form->tsHTML->isHidden();
    }));
    ASSERT_TRUE(Settled(x, *form));
    const NativeWindow before = Capture(*form);
    const int changesBefore = changes.count;
    ASSERT_NE(before.id, WId(0));
    ASSERT_TRUE(before.maximized);

    bool loaded = false;
    QObject::connect(form->FHTMLView, &platform::THTMLViewer::PageLoaded, [&](bool ok) { loaded = ok; });
    MenuButtons[0]->click();
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    ASSERT_TRUE(form->FHTMLView->View()->isVisible());
    ASSERT_TRUE(Settled(x, *form));

    const NativeWindow after = Capture(*form);
    EXPECT_EQ(changes.count, changesBefore) << "the native window was made anew";
    EXPECT_EQ(after.id, before.id);
    EXPECT_TRUE(after.maximized);
    EXPECT_EQ(after.frame, before.frame);
    EXPECT_EQ(after.frame.size(), available.size());
}

TEST(DesktopWebViewWindow, LabWindowStaysTheSameWindowWhenTheTheoryPageShows)
{
    TempDir lab;
    lab.writeBytes(QStringLiteral("web/для лабы.htm"),
                   QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Теория</title></head>"
                                  "<body><p>Излучатели ВОСП</p></body></html>")
                       .toUtf8());
    CurrentDir current(lab.path());
    QApplication::setQuitOnLastWindowClosed(false);
    fotrel::TForm1 form;
    WindowChanges changes(&form);
    XServerView x;
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed(); }));
    ASSERT_TRUE(Settled(x, form));
    const NativeWindow before = Capture(form);
    const int changesBefore = changes.count;
    ASSERT_NE(before.id, WId(0));

    form.SpeedButton3Click();
    bool loaded = false;
    QObject::connect(form.WebBrowser1->View(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    EXPECT_EQ(form.WebBrowser1->View()->title(), QStringLiteral("Теория"));
    ASSERT_TRUE(Settled(x, form));

    const NativeWindow after = Capture(form);
    EXPECT_EQ(changes.count, changesBefore) << "the native window was made anew";
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.frame, before.frame);
    EXPECT_TRUE(form.windowHandle()->isExposed());
}
