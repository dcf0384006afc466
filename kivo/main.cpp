// The lab shell's main block: the application object, its title, the main
// window (whose creation runs the start-up) and the dialogs, then the event
// loop until the main window closes.

#include "boxes.h"
#include "fonts.h"
#include "uAboutBox.h"
#include "uDeviceDlg.h"
#include "uMenuForm.h"
#include "uResultDlg.h"
#include "webengine.h"
#include "widgetboxes.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    platform::InstallWidgetBoxes();
    platform::InstallFontSubstitutes();
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));

    auto mainForm = std::make_unique<TMainForm>(QApplication::arguments().mid(1));
    if (!mainForm->StartedUp()) return 1;  // the error box has been shown; the clean-up runs here
    DeviceDlg = new TDeviceDlg(mainForm.get());
    AboutDlg = new TAboutDlg(mainForm.get());
    ResultsDlg = new TResultsDlg(mainForm.get());
    mainForm->show();
    const int result = app.exec();
    DeviceDlg = nullptr;
    AboutDlg = nullptr;
    ResultsDlg = nullptr;
    return result;
}
