// How the engine is started: the flags of the environment, split as the
// engine splits them, and the switches that keep every page on the machine,
// whatever those flags say (each case runs an engine of its own).

#include "webengine.h"

#include "loopback_probes.h"
#include "testfiles.h"
#include "webbrowser.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWebEngineView>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using platform::ContainedChromiumFlags;
using platform::SplitChromiumFlags;

namespace {

const QByteArray Containment = "\"--host-resolver-rules=MAP * ~NOTFOUND\""
                               " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                               " --disable-shared-workers";
const QByteArray OurFeatures = " --disable-blink-features=WebTransport";

}  // namespace

TEST(ChromiumFlags, AreSplitAsTheEngineSplitsThem)
{
    const struct {
        QString flags;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"", QStringList()},
        {"   ", QStringList()},
        {"--a  --b ", QStringList{"--a", "--b"}},
        {"--user-agent=\"Lab PC\" --b", QStringList{"--user-agent=Lab PC", "--b"}},
        {"\"--user-agent=Lab PC\"", QStringList{"--user-agent=Lab PC"}},
        {"--a=\"x y\"z\"w v\"", QStringList{"--a=x yzw v"}},
        {"--a\t--b", QStringList{"--a\t--b"}},  // only blanks separate
        {"--user-agent=\"Lab PC", std::nullopt},
        {"--a \"", std::nullopt},
        {"--a=\"x\" \"--b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitChromiumFlags(c.flags), c.arguments) << c.flags.toStdString();
}

TEST(ChromiumFlags, TheContainmentComesFirstWithOurValuesAndTheFlagsGivenFollow)
{
    const struct {
        QByteArray given;
        QByteArray engine;
    } cases[] = {
        {"", Containment + OurFeatures},
        {"--disable-gpu --disable-dev-shm-usage", Containment + OurFeatures + " --disable-gpu --disable-dev-shm-usage"},
        {"  --disable-gpu   --lang=ru ", Containment + OurFeatures + " --disable-gpu --lang=ru"},
        // An argument with blanks stays one argument, in quotes.
        {"--disable-gpu --user-agent=\"Lab PC\"", Containment + OurFeatures + " --disable-gpu \"--user-agent=Lab PC\""},
        // A quote without its pair would take the rest of the line: the
        // flags are left out, and the defaults stand in their place.
        {"--disable-gpu --user-agent=\"Lab PC", Containment + OurFeatures + " --disable-gpu --disable-dev-shm-usage"},
        {"\"", Containment + OurFeatures + " --disable-gpu --disable-dev-shm-usage"},
        // Our switches given with other values, in every form Chromium reads.
        {"--host-resolver-rules=\"MAP * 127.0.0.1\" --force-webrtc-ip-handling-policy=default"
         " -disable-shared-workers=no --disable-gpu",
         Containment + OurFeatures + " --disable-gpu"},
        {"\"--host-resolver-rules=MAP * 127.0.0.1\" -host-resolver-rules --force-webrtc-ip-handling-policy",
         Containment + OurFeatures},
        // The blink features given are turned off with ours.
        {"--disable-blink-features=Foo,Bar --disable-gpu -disable-blink-features=\"Baz\"",
         Containment + " --disable-blink-features=Foo,Bar,Baz,WebTransport --disable-gpu"},
        {"--disable-blink-features= --enable-blink-features=WebTransport",
         Containment + OurFeatures + " --enable-blink-features=WebTransport"},
        // What follows the end of the switches is no switch to Chromium.
        {"--disable-gpu -- --host-resolver-rules=x", Containment + OurFeatures + " --disable-gpu -- --host-resolver-rules=x"},
        // Names differ from ours in letter case or length: not ours.
        {"--Host-Resolver-Rules=x --disable-shared-workers-x", Containment + OurFeatures
                                                                   + " --Host-Resolver-Rules=x --disable-shared-workers-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(ContainedChromiumFlags(c.given), c.engine);
        // Chromium reads each of our switches once, with our value.
        const std::optional<QStringList> read = SplitChromiumFlags(QString::fromLocal8Bit(ContainedChromiumFlags(c.given)));
        ASSERT_TRUE(read);
        const QStringList switches = read->mid(0, read->indexOf(QStringLiteral("--")));
        for (const QString& own : {QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                                   QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"),
                                   QStringLiteral("--disable-shared-workers")}) {
            const QString name = own.mid(2).section(u'=', 0, 0);
            const auto named = std::count_if(switches.begin(), switches.end(), [&](const QString& argument) {
                const QString bare = argument.startsWith(QStringLiteral("--")) ? argument.mid(2) : argument.mid(1);
                return argument.startsWith(u'-') && bare.section(u'=', 0, 0) == name;
            });
            EXPECT_EQ(named, 1) << name.toStdString();
            EXPECT_TRUE(switches.contains(own)) << own.toStdString();
        }
    }
}

// The test programs' environment sets flags of its own, as users may.
TEST(ChromiumFlags, ThePreparedEngineRunsContainedWhateverTheEnvironmentHeld)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_TRUE(flags.contains("--disable-gpu"));
    EXPECT_TRUE(flags.startsWith(Containment + OurFeatures)) << flags.toStdString();
}

namespace {

// The environment variables that make a run of this program the engine of a
// flags case: the ports of the parent's listener.
const char* const ProbeTcpPort = "LOOPBACK_PROBE_TCP_PORT";
const char* const ProbeUdpPort = "LOOPBACK_PROBE_UDP_PORT";

// A page that runs every probe at once, each in a scope of its own, and
// counts in its title the probes that have ended.
QByteArray ProbePage(quint16 tcpPort, quint16 udpPort)
{
    QString scripts;
    for (const loopback_testing::Probe& probe : loopback_testing::NetworkProbes())
        scripts += QStringLiteral("(function () { function report(s) { done(s); } try { %1 } catch (e) { done('failed: ' + e); } })();\n")
                       .arg(loopback_testing::Aimed(QString::fromUtf8(probe.script), tcpPort, udpPort));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>0</title></head><body><script>"
                          "var ended = 0, failures = [];"
                          "function done(s) { if (s !== 'ended' && s !== 'absent') failures.push(s);"
                          " document.title = String(++ended) + (failures.length ? ' ' + failures.join('; ') : ''); }\n"
                          "%1</script></body></html>")
        .arg(scripts)
        .toUtf8();
}

}  // namespace

// Run by the flags test below, each time in a program of its own, with the
// flags case in the environment; nothing to do in a plain run.
TEST(ContainedEngine, APageUnderTheFlagsOfTheEnvironmentTriesEveryProbe)
{
    if (qEnvironmentVariableIsEmpty(ProbeTcpPort)) GTEST_SKIP() << "runs as the engine of a flags case only";
    testing_support::TempDir dir;
    dir.writeBytes(QStringLiteral("web/probe.htm"),
                   ProbePage(quint16(qEnvironmentVariableIntValue(ProbeTcpPort)),
                             quint16(qEnvironmentVariableIntValue(ProbeUdpPort))));
    platform::TWebBrowser browser;
    browser.SetPageFolder(dir.file(QStringLiteral("web")));
    browser.resize(400, 300);
    browser.show();
    browser.Navigate(dir.file(QStringLiteral("web/probe.htm")));
    // Once every probe has ended, whatever reached the parent's listener
    // waits there: the engine may end with the program.
    const QString all = QString::number(loopback_testing::NetworkProbes().size());
    ASSERT_TRUE(testing_support::WaitFor([&] { return browser.View() && browser.View()->title().startsWith(all); }))
        << browser.View()->title().toStdString();
    EXPECT_EQ(browser.View()->title(), all);
}

namespace {

const char* const FlagsCases[] = {
    "--user-agent=\"Lab PC",
    "--user-agent=\"Lab PC\" --lang=ru",
    "--host-resolver-rules=\"MAP * 127.0.0.1\" --force-webrtc-ip-handling-policy=default",
    "-host-resolver-rules=\"MAP * 127.0.0.1\" -force-webrtc-ip-handling-policy=default_public_and_private_interfaces",
    "\"--host-resolver-rules=MAP * 127.0.0.1\" --enable-blink-features=WebTransport",
    "--disable-blink-features=MediaSession --enable-blink-features=WebTransport,SharedWorker",
    "-- --host-resolver-rules=\"MAP * 127.0.0.1\"",
    "--proxy-server=http://127.0.0.1:TCP_PORT --host-resolver-rules=",
};

class FlagsCaseTest : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(FlagsCaseTest, NothingOfAPageReachesAListenerOnTheMachine)
{
    loopback_testing::LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    const QString flags = QStringLiteral("--disable-gpu --disable-dev-shm-usage ")
                          + listener.aimed(QString::fromUtf8(FlagsCases[GetParam()]));
    SCOPED_TRACE(flags.toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    environment.insert(QString::fromLatin1(ProbeTcpPort), QString::number(listener.tcpPort()));
    environment.insert(QString::fromLatin1(ProbeUdpPort), QString::number(listener.udpPort()));
    QProcess engine;
    engine.setProcessEnvironment(environment);
    engine.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ContainedEngine.APageUnderTheFlagsOfTheEnvironmentTriesEveryProbe")});
    ASSERT_TRUE(engine.waitForStarted());
    const bool ended = testing_support::WaitFor([&] { return engine.state() == QProcess::NotRunning; }, 120000);
    if (!ended) engine.kill();
    const QString output = QString::fromLocal8Bit(engine.readAllStandardOutput() + engine.readAllStandardError());
    ASSERT_TRUE(ended);
    EXPECT_EQ(engine.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_EQ(output.contains(QStringLiteral("непарная кавычка")), flags.count(u'"') % 2 == 1) << output.toStdString();
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_EQ(listener.datagrams(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagsCaseTest, ::testing::Range(size_t(0), std::size(FlagsCases)));
