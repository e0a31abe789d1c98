// The application without a launch event: after the start delay, with no
// recent printer, it starts the printer selector and ends.
#include <gtest/gtest.h>

#include <chrono>

#include "AppKit/NSApplication.h"
#include "AppKit/NSUserDefaults.h"
#include "UtilityClassicWindow/KLDClassicApplication.h"
#include "WindowTesting.h"

namespace kldclassic {
namespace {

TEST(ClassicApplicationTest, WithoutEventOrRecentPrinterHandsOverToTheSelector)
{
    test::WindowTestApplication();
    appkit::NSUserDefaults defaults(CFSTR("com.qv.tests.classic-application"));
    defaults.setObject(nullptr, CFSTR("Recent Printers"));
    int selectorStarts = 0;
    KLDClassicEnvironment environment;
    environment.startupDelay = 0.3;
    environment.startSelector = [&selectorStarts] {
        ++selectorStarts;
        return true;
    };
    environment.transportWithDeviceURI = [](const std::string&) { return std::unique_ptr<KLDTransport>(); };
    KLDClassicApplication utility(defaults, std::move(environment));
    appkit::NSApplication& application = appkit::NSApplication::sharedApplication();
    application.setDelegate(&utility);

    const auto start = std::chrono::steady_clock::now();
    application.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    application.setDelegate(nullptr);
    EXPECT_EQ(selectorStarts, 1);
    EXPECT_TRUE(utility.selectorStarted());
    EXPECT_GE(seconds, 0.3 * 0.9) << "not before the delay (the timer may fire 5% early)";
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(utility.windowController(), nullptr);
    EXPECT_FALSE(utility.controller().didReceiveConnectEvent());
}

}  // namespace
}  // namespace kldclassic
