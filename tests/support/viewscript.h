#pragma once

// Runs a script in the HTML view's own world (where scripts run although the
// page's own do not) and waits for its answer.

#include <QString>
#include <QVariant>

class QWebEngineView;

namespace testing_support {

QVariant RunInView(QWebEngineView* view, const QString& script);

}  // namespace testing_support
