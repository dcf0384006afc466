#include "webengine.h"

#include <gtest/gtest.h>

using platform::ContainedChromiumFlags;

namespace {

const QByteArray Containment = " --host-resolver-rules=\"MAP * ~NOTFOUND\""
                               " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                               " --disable-shared-workers";

}  // namespace

TEST(ChromiumFlags, TheContainmentComesAfterTheFlagsGivenAndKeepsThem)
{
    const struct {
        QByteArray given;
        QByteArray engine;
    } cases[] = {
        {"", Containment + " --disable-blink-features=WebTransport"},
        {"--disable-gpu --disable-dev-shm-usage",
         "--disable-gpu --disable-dev-shm-usage" + Containment + " --disable-blink-features=WebTransport"},
        // A switch counts with its last value: the features given stay off.
        {"--disable-blink-features=Foo,Bar --disable-gpu",
         "--disable-blink-features=Foo,Bar --disable-gpu" + Containment
             + " --disable-blink-features=Foo,Bar,WebTransport"},
        {"--disable-blink-features=\"Foo\"",
         "--disable-blink-features=\"Foo\"" + Containment + " --disable-blink-features=Foo,WebTransport"},
        // Rules of the flags given would let hosts resolve: the last rule wins.
        {"--host-resolver-rules=\"MAP * 127.0.0.1\"",
         "--host-resolver-rules=\"MAP * 127.0.0.1\"" + Containment + " --disable-blink-features=WebTransport"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContainedChromiumFlags(c.given), c.engine) << c.given.toStdString();
}

// The test programs' environment sets flags of its own, as users may.
TEST(ChromiumFlags, ThePreparedEngineRunsContainedWhateverTheEnvironmentHeld)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_TRUE(flags.contains("--disable-gpu"));
    EXPECT_TRUE(flags.endsWith(Containment + " --disable-blink-features=WebTransport")) << flags.toStdString();
}
