#pragma once

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

namespace platform {

// Prepares Qt WebEngine before the application object is made: registers
// the "lab" URL scheme that serves lab pages, shares OpenGL contexts, and
// runs Chromium without its sandbox when the program runs as root (where the
// sandbox cannot start).
void PrepareWebEngine();

// The scheme through which the HTML view serves lab pages and files.
constexpr const char* LabScheme = "lab";

// Lets through only requests whose URL scheme is one of the given ones, so
// that no request of a page leaves the machine.
class SchemeInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    SchemeInterceptor(QStringList allowedSchemes, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QStringList m_allowed;
};

}  // namespace platform
