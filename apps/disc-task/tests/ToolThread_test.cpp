// The transfer's worker thread without the page: the settings read and
// stored over a window's transport to the simulated disc printer, while the
// main thread asks the same transport for the device ID as the status strip
// does; the ends come to the delegate on the main thread. And a stop that
// waits for the work running and drops the work waiting.
#include <gtest/gtest.h>

#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiscTask/KLDDiscPrintingToolThread.h"
#include "DiscTask/KLDToolThread.h"
#include "DiscTask/KLDTransportPrinterConnection.h"

namespace disctask {
namespace {

struct Ends : KLDToolThreadDelegate {
    // Task, return code and the values the worker holds, read on the main
    // thread as the page reads them.
    std::vector<std::vector<int>> ends;
    bool onMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();

    void toolThreadTask(int task, int returnCode, KLDToolThreadController* controller) override
    {
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        auto* worker = static_cast<KLDDiscPrintingToolThread*>(controller->thread());
        ends.push_back({task, returnCode, worker->topMargine(), worker->leftMargine(), worker->innerDiameter(),
                        worker->outerDiameter()});
    }
};

// Runs the main thread's events until `done` holds; meanwhile `meanwhile`.
bool RunUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile = {})
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        if (meanwhile)
            meanwhile();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(ToolThread, ReadsAndStoresOverTheWindowsTransportBesideTheMainThread)
{
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "scenario.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;"
                           "S:0080c980810000000C180024082C00220;</string>"
                           "<key>model-info</key><dict><key>top-offset</key><integer>20</integer>"
                           "<key>left-offset</key><integer>-10</integer><key>inner-diameter</key>"
                           "<integer>400</integer><key>outer-diameter</key><integer>1100</integer></dict>"
                           "</dict></plist>\n");
    testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist");
    ASSERT_NE(printer.port(), 0);
    std::shared_ptr<kld::KLDTransport> transport =
        kld::KLDTransport::transportWithDeviceInfo(*kld::KLDDeviceInfo::deviceInfoWithURI(printer.uri()));
    ASSERT_TRUE(transport);
    KLDTransportPrinterConnection connection(transport);

    Ends delegate;
    auto controller = KLDToolThreadController::initWithThreadClass<KLDDiscPrintingToolThread>();
    controller->setDelegate(&delegate);
    controller->setPrinterConnection(&connection);
    auto* worker = static_cast<KLDDiscPrintingToolThread*>(controller->thread());
    int asked = 0;
    const auto askTheDevice = [&] { asked += transport->deviceIDString().has_value(); };

    ASSERT_TRUE(connection.printChannel().open());
    controller->perform([worker] { worker->beginSettingsRetrieving(); });
    ASSERT_TRUE(RunUntil([&] { return delegate.ends.size() == 1; }, askTheDevice));
    EXPECT_EQ(delegate.ends[0], (std::vector<int>{KLDDiscPrintingToolThread::kRetrieveTask, 1, 20, -10, 400, 1100}));

    // Set while no work runs, stored by the worker, read back.
    worker->setTopMargine(31);
    worker->setLeftMargine(-4);
    worker->setInnerDiameter(410);
    worker->setOuterDiameter(1090);
    controller->perform([worker] { worker->beginSettingsApplying(); });
    ASSERT_TRUE(RunUntil([&] { return delegate.ends.size() == 2; }, askTheDevice));
    EXPECT_EQ(delegate.ends[1], (std::vector<int>{KLDDiscPrintingToolThread::kApplyTask, 1, 31, -4, 410, 1090}));
    worker->setTopMargine(0);
    worker->setInnerDiameter(0);
    controller->perform([worker] { worker->beginSettingsRetrieving(); });
    ASSERT_TRUE(RunUntil([&] { return delegate.ends.size() == 3; }, askTheDevice));
    EXPECT_EQ(delegate.ends[2], (std::vector<int>{KLDDiscPrintingToolThread::kRetrieveTask, 1, 31, -4, 410, 1090}));
    EXPECT_TRUE(delegate.onMainThread);
    EXPECT_GT(asked, 0);
    connection.printChannel().close();
}

TEST(ToolThread, AStopWaitsForTheWorkRunningAndDropsTheRest)
{
    auto controller = KLDToolThreadController::initWithThreadClass<KLDDiscPrintingToolThread>();
    std::atomic<bool> started{false}, first{false}, second{false};
    controller->perform([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first = true;
    });
    controller->perform([&] { second = true; });
    while (!started)
        std::this_thread::yield();
    controller->stopThread();
    EXPECT_TRUE(first);
    controller->perform([&] { second = true; });
    controller.reset();
    EXPECT_FALSE(second);
}

}  // namespace
}  // namespace disctask

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
