/*
 * Prepares the web engine before the application exists, installs widget boxes and font
 * substitutes, then shows the main window and runs events.
 */
#include "Unit1.h"
#include "Unit2.h"

#include "fonts.h"
#include "webengine.h"
#include "widgetboxes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    platform::InstallWidgetBoxes();
    platform::InstallFontSubstitutes();

    fotrel::TForm1 mainWindow;  // the first window made is the main window
    fotrel::TForm2 variantDialog;
    mainWindow.show();
    return app.exec();
}
