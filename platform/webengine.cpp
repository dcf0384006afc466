#include "webengine.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <unistd.h>

namespace platform {

void PrepareWebEngine()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");

    QWebEngineUrlScheme scheme(LabScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

SchemeInterceptor::SchemeInterceptor(QStringList allowedSchemes, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_allowed(std::move(allowedSchemes))
{
}

void SchemeInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    info.block(!m_allowed.contains(info.requestUrl().scheme()));
}

}  // namespace platform
