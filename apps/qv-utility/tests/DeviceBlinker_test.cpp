// The blink of added devices on a clock of the test's own: |cos(pi t)|
// for three seconds, restarted by a second add; and the animation thread,
// which computes the frames and leaves the drawing to the GUI thread.
#include <gtest/gtest.h>

#include <AppKit/RunLoopHost.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cmath>

#include "KLDDeviceBlinker.h"
#include "KLDOutlineRepresentationController.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

KLDDeviceInfo BlinkDevice(const char* uri)
{
    return *KLDDeviceInfo::deviceInfoWithURI(uri);
}

TEST(DeviceBlinkerTest, ThreeBlinksInThreeSecondsAndASecondAddStartsOver)
{
    double now = 100.0;
    int repaints = 0;
    KLDDeviceBlinker blinker([&now] { return now; }, [&repaints] { ++repaints; }, false);
    const KLDDeviceInfo device = BlinkDevice("socket://127.0.0.1:9100/");
    blinker.startAnimateDevices({device});
    const struct {
        double t, alpha;
    } frames[] = {{0.0, 1.0},
                  {0.25, std::sqrt(0.5)},
                  {0.5, 0.0},
                  {1.0, 1.0},
                  {1.5, 0.0},
                  {2.5, 0.0},
                  {2.9, std::fabs(std::cos(M_PI * 2.9))}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.t);
        now = 100.0 + frame.t;
        blinker.drawFrame();
        ASSERT_TRUE(blinker.alphaOf(device));
        EXPECT_NEAR(*blinker.alphaOf(device), frame.alpha, 1e-9);
    }
    // Three fades to nothing in three seconds, on frames 1/15 s apart.
    int blinks = 0;
    double last = 1.0;
    blinker.startAnimateDevices({device});
    const double start = now;
    for (int frame = 1; blinker.isBlinking(); ++frame) {
        now = start + frame / 15.0;
        blinker.drawFrame();
        const double alpha = blinker.alphaOf(device).value_or(1.0);
        blinks += alpha < 0.25 && last >= 0.25;
        last = alpha;
        ASSERT_LT(frame, 60);
    }
    EXPECT_EQ(blinks, 3);
    EXPECT_NEAR(now - start, 3.0, 1.0 / 15.0 + 1e-9);
    // Added again at 1.5 s: it starts over from full alpha.
    blinker.startAnimateDevices({device});
    now += 1.5;
    blinker.drawFrame();
    blinker.startAnimateDevices({device});
    blinker.drawFrame();
    EXPECT_NEAR(*blinker.alphaOf(device), 1.0, 1e-9);
    now += 2.9;
    blinker.drawFrame();
    EXPECT_TRUE(blinker.isBlinking());
    EXPECT_GT(repaints, 0);
}

TEST(DeviceBlinkerTest, TheAnimationThreadAsksTheGuiThreadToRepaint)
{
    TestApplication();
    // The main run loop, whose pass carries the requests, runs in Qt's.
    appkit::RunLoopHost::attach();
    KLDOutlineRepresentationController outline(nullptr);
    std::atomic<double> now{0.0};
    outline.useBlinkClock([&now] { return now.load(); }, true);
    const KLDDeviceInfo device = BlinkDevice("socket://127.0.0.1:9101/");
    outline.deviceDataSourceDidAddDevice({device});
    QElapsedTimer timer;
    timer.start();
    while (outline.repaintCount() < 3 && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(outline.repaintCount(), 3);
    // Past three seconds the thread stops asking.
    now = 3.5;
    while (outline.blinker().isBlinking() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(outline.blinker().isBlinking());
}

}  // namespace

}  // namespace kld::utility
