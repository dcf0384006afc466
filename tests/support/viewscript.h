#pragma once

// Runs a script in the HTML view's own world (where scripts run although the
// page's own do not) and waits for its answer.

#include <QString>
#include <QVariant>

class QWebEngineView;

namespace testing_support {

QVariant RunInView(QWebEngineView* view, const QString& script);

// Adds a picture to the page in the view and waits until it has loaded or
// failed to; whether it loaded. For a source that the page has not asked
// for yet, the engine has served it by then.
bool AddPicture(QWebEngineView* view, const QString& source);

}  // namespace testing_support
