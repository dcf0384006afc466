#include "webengine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLWidget>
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

void ReserveWebViewDrawing(QWidget* widget)
{
    // Windows of these platforms are never on a screen: nothing to reserve,
    // and they have no OpenGL widgets to say it with.
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) return;
    auto* standIn = new QOpenGLWidget(widget);
    standIn->setObjectName(QStringLiteral("webViewDrawingStandIn"));
    standIn->hide();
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
