#include "webengine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <unistd.h>

namespace platform {

namespace {

const char* const ChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";

// Where the engine draws nothing itself: no GPU process, and shared memory
// in /tmp where /dev/shm is small (containers).
const char* const DefaultFlags = "--disable-gpu --disable-dev-shm-usage";

const char* const BlinkFeaturesSwitch = "--disable-blink-features=";

// Chromium 102's switches (each verified there with a loopback listener):
// the host resolver's rule answers "not found" for every host, IP literals
// included, before any look-up; the WebRTC policy drops every UDP socket of
// a peer connection, whose TCP sockets then meet the resolver's rule.
const char* const ContainmentSwitches =
    " --host-resolver-rules=\"MAP * ~NOTFOUND\""
    " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
    " --disable-shared-workers";
const char* const DisabledBlinkFeatures = "WebTransport";

void registerScheme(const char* name, QWebEngineUrlScheme::Flags flags)
{
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

QByteArray ContainedChromiumFlags(const QByteArray& flags)
{
    // A switch given twice counts once, with its last value: the blink
    // features that the flags already turn off stay off with ours.
    QByteArray features = DisabledBlinkFeatures;
    static const QRegularExpression given(QStringLiteral("--disable-blink-features=\"?([^\\s\"]+)"));
    const QRegularExpressionMatch match = given.match(QString::fromLocal8Bit(flags));
    if (match.hasMatch()) features = match.captured(1).toLocal8Bit() + ',' + features;
    return flags + ContainmentSwitches + ' ' + BlinkFeaturesSwitch + features;
}

void PrepareWebEngine()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QByteArray flags =
        qEnvironmentVariableIsEmpty(ChromiumFlags) ? QByteArray(DefaultFlags) : qgetenv(ChromiumFlags);
    qputenv(ChromiumFlags, ContainedChromiumFlags(flags));

    registerScheme(LabScheme, QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    registerScheme(PageScheme, {});

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ContainSettings(QWebEngineSettings* settings)
{
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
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
