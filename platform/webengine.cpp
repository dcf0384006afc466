#include "webengine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QTextStream>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <iterator>
#include <utility>

#include <unistd.h>

namespace platform {

namespace {

const char* const ChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";

// Where the engine draws nothing itself: no GPU process, and shared memory
// in /tmp where /dev/shm is small (containers).
const char* const DefaultFlags = "--disable-gpu --disable-dev-shm-usage";

// Chromium 102's switches (each verified there with a loopback listener):
// the host resolver's rule answers "not found" for every host, IP literals
// included, before any look-up; the WebRTC policy drops every UDP socket of
// a peer connection, whose TCP sockets then meet the resolver's rule.
struct Switch {
    const char* name;
    const char* value;  // none for a switch without a value
};
const Switch ContainmentSwitches[] = {
    {"host-resolver-rules", "MAP * ~NOTFOUND"},
    {"force-webrtc-ip-handling-policy", "disable_non_proxied_udp"},
    {"disable-shared-workers", nullptr},
};
const char* const BlinkFeaturesSwitch = "disable-blink-features";
const char* const DisabledBlinkFeatures = "WebTransport";

// Where Chromium stops reading switches: what follows is no switch.
const QString EndOfSwitches = QStringLiteral("--");

// The name of a switch as Chromium reads it ("--name=value", "-name" as
// well); empty for an argument that is no switch.
QString switchName(const QString& argument)
{
    const qsizetype prefix = argument.startsWith(EndOfSwitches) ? 2 : argument.startsWith(u'-') ? 1 : 0;
    if (prefix == 0 || argument.size() == prefix) return QString();
    return argument.mid(prefix).section(u'=', 0, 0);
}

QString switchValue(const QString& argument)
{
    const qsizetype equals = argument.indexOf(u'=');
    return equals < 0 ? QString() : argument.mid(equals + 1);
}

// The command line again, as the engine splits it: a blank separates
// arguments, and an argument with a blank stands in quotes. No argument
// holds a quote (splitting takes them all away), so no quote is left open.
QString joinChromiumFlags(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted.append(argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return quoted.join(u' ');
}

void registerScheme(const char* name, QWebEngineUrlScheme::Flags flags)
{
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

std::optional<QStringList> SplitChromiumFlags(const QString& flags)
{
    QStringList arguments;
    QString argument;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : flags) {
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == u' ' && !quoted) {
            if (inArgument) arguments.append(std::exchange(argument, QString()));
            inArgument = false;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) arguments.append(argument);
    return arguments;
}

QByteArray ContainedChromiumFlags(const QByteArray& flags)
{
    std::optional<QStringList> given = SplitChromiumFlags(QString::fromLocal8Bit(flags));
    if (!given) {
        QTextStream(stderr) << QStringLiteral("Флаги %1 не учтены: в них непарная кавычка (%2)")
                                   .arg(QString::fromLatin1(ChromiumFlags), QString::fromLocal8Bit(flags))
                            << Qt::endl;
        given = SplitChromiumFlags(QString::fromLatin1(DefaultFlags));
    }
    QStringList engine;
    for (const Switch& own : ContainmentSwitches)
        engine.append(QStringLiteral("--") + QString::fromLatin1(own.name)
                      + (own.value ? u'=' + QString::fromLatin1(own.value) : QString()));
    // The blink features that the flags turn off stay off with ours.
    QStringList features;
    QStringList kept;
    bool switches = true;
    for (const QString& argument : std::as_const(*given)) {
        if (argument == EndOfSwitches) switches = false;
        const QString name = switches ? switchName(argument) : QString();
        const bool ours = std::any_of(std::begin(ContainmentSwitches), std::end(ContainmentSwitches),
                                      [&](const Switch& own) { return name == QLatin1String(own.name); });
        if (name == QLatin1String(BlinkFeaturesSwitch))
            features += switchValue(argument).split(u',', Qt::SkipEmptyParts);
        else if (!ours && !argument.isEmpty())
            kept.append(argument);
    }
    features.append(QString::fromLatin1(DisabledBlinkFeatures));
    engine.append(QStringLiteral("--") + QString::fromLatin1(BlinkFeaturesSwitch) + u'=' + features.join(u','));
    return joinChromiumFlags(engine + kept).toLocal8Bit();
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
