/*
 * Runs a script in the view's application world and spins the event loop until its callback
 * delivers the answer. AddPicture builds on this: one script inserts an image, and further scripts
 * poll its load state.
 */
#include "viewscript.h"

#include "testfiles.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace testing_support {

QVariant RunInView(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // If the wait runs out first, the result is still an empty QVariant.
    WaitFor([&] { return done; });
    return result;
}

bool AddPicture(QWebEngineView* view, const QString& source)
{
    RunInView(view, QStringLiteral("var addedPicture = document.createElement('img'); addedPicture.src = '%1';"
                                   " document.body.appendChild(addedPicture);")
                        .arg(source));
    WaitFor([&] { return RunInView(view, QStringLiteral("addedPicture.complete")).toBool(); });
    return RunInView(view, QStringLiteral("addedPicture.naturalWidth")).toInt() > 0;
}

}  // namespace testing_support
