// The transport over the simulated disc printer: what the device says of
// itself, the print channel's bytes, and the reconnect's three answers
// (a stop from another thread among them).
#include <gtest/gtest.h>

#include <KLDCommonLib/KLDTransport.h>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <chrono>
#include <string>
#include <thread>

namespace kld {

namespace {

const char* const kDeviceID = "MFG:Varnholt;MDL:Quenby;SN:S1;";

std::string Scenario(const std::string& updates, const std::string& record = "")
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>device-id</key><string>") +
        kDeviceID + "</string><key>updates</key><array>" + updates + "</array>" +
        (record.empty() ? "" : "<key>data-channel</key><dict><key>record</key><string>" + record + "</string></dict>") +
        "</dict></plist>\n";
}

std::shared_ptr<KLDTransport> TransportOf(const std::string& uri)
{
    return KLDTransport::transportWithDeviceInfo(*KLDDeviceInfo::deviceInfoWithURI(uri));
}

TEST(TransportTest, TheDeviceSaysWhatItIsAndTakesPrintData)
{
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "scenario.plist", Scenario("", folder / "record"));
    testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist");
    ASSERT_NE(printer.port(), 0);

    std::shared_ptr<KLDTransport> transport = TransportOf(printer.uri());
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->deviceAddress(), printer.uri());
    EXPECT_EQ(transport->modelName(), "Quenby");
    EXPECT_EQ(transport->serialNumber(), "S1");
    EXPECT_EQ(transport->deviceIDString().value_or("none"), kDeviceID);
    EXPECT_EQ(transport->baseEwsUrl(), "http://127.0.0.1");

    KLDPrintChannel* channel = transport->printChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(transport->printChannel(), channel) << "one channel per transport";
    ASSERT_TRUE(channel->open());
    EXPECT_TRUE(channel->isOpen());
    const std::string job = "\x1b%-12345X@PJL\r\n" + std::string(50000, 'p');
    EXPECT_TRUE(channel->write(job.data(), job.size(), 5));
    channel->close();
    EXPECT_FALSE(channel->isOpen());
    std::string recorded;
    for (int i = 0; i < 200 && recorded.size() < job.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recorded = testsupport::ReadFile(folder / "record");
    }
    EXPECT_EQ(recorded, job);

    // A URI no service is made of gives no transport; a USB device has no
    // web server.
    EXPECT_FALSE(TransportOf("gopher://printer/"));
    EXPECT_FALSE(KLDTransport::isURISupported("gopher://printer/"));
    EXPECT_TRUE(KLDTransport::isURISupported(printer.uri()));
    std::shared_ptr<KLDTransport> usb = TransportOf("usb://Varnholt/Quenby?serial=S1");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->baseEwsUrl(), "");
}

TEST(TransportTest, AReconnectAnswersDoneFailedOrAborted)
{
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* what;
        double silent;     // seconds the printer goes quiet
        double timeout;    // the reconnect's time
        double stopAfter;  // a stop from another thread after this (< 0: none; 0: before the reconnect)
        int result;
        double mostSeconds;  // the reconnect ends within this
    } rows[] = {
        {"back within the time", 1.0, 10.0, -1, KLDTransport::kReconnectDone, 5.0},
        {"still silent", 30.0, 1.0, -1, KLDTransport::kReconnectFailed, 4.0},
        {"stopped while it waits", 30.0, 30.0, 0.3, KLDTransport::kReconnectAborted, 3.0},
        {"stopped before it began", 30.0, 30.0, 0, KLDTransport::kReconnectAborted, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempFolder folder;
        testsupport::WriteFile(
            folder / "scenario.plist",
            Scenario("<dict/><dict/><dict><key>silent</key><real>" + std::to_string(row.silent) + "</real></dict>"));
        testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM),
                                                  folder / "scenario.plist");
        ASSERT_NE(printer.port(), 0);
        std::shared_ptr<KLDTransport> transport = TransportOf(printer.uri());
        ASSERT_TRUE(transport);
        ASSERT_EQ(transport->modelName(), "Quenby");
        // The device goes quiet at the next question.
        ASSERT_FALSE(transport->deviceIDString());
        transport->setReconnectTimeout(row.timeout);
        if (row.stopAfter == 0)
            transport->stopReconnect();
        std::thread stopper;
        if (row.stopAfter > 0)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(row.stopAfter));
                transport->stopReconnect();
            });
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(transport->reconnect(), row.result);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), row.mostSeconds);
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(transport->deviceIDString().has_value(), row.result == KLDTransport::kReconnectDone);
    }
}

// "Connecting to ..." waits 15 seconds at most unless told another time,
// and a printer that stays quiet ends the reconnect once its time is up,
// not a pause or a question later. A silent printer closes every
// connection at once, so each question fails at once; a mute one takes the
// question and never answers, so each question waits out its own bound (2
// seconds, or the reconnect's time left when that is shorter). A stop does
// not cut a question short: the reconnect stopped during the first one ends
// when that one gives up.
TEST(TransportTest, AReconnectAsksForAtMostItsTime)
{
    const struct {
        const char* quiet;  // the printer's state from the reconnect's first question on
        double timeout;     // the reconnect's time
        double stopAfter;   // a stop from another thread after this (<= 0: none)
        int result;
        double seconds;  // the reconnect ends after this, within 0.3 s
    } rows[] = {
        {"silent", 1.1, 0, KLDTransport::kReconnectFailed, 1.1},
        {"mute", 1.1, 0, KLDTransport::kReconnectFailed, 1.1},
        {"mute", 30, 0.3, KLDTransport::kReconnectAborted, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.quiet) + " " + std::to_string(row.timeout));
        testsupport::TempFolder folder;
        testsupport::WriteFile(
            folder / "scenario.plist",
            Scenario(std::string("<dict/><dict/><dict><key>") + row.quiet + "</key><real>60</real></dict>"));
        testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM),
                                                  folder / "scenario.plist");
        ASSERT_NE(printer.port(), 0);
        std::shared_ptr<KLDTransport> transport = TransportOf(printer.uri());
        ASSERT_TRUE(transport);
        EXPECT_EQ(transport->reconnectTimeout(), 15.0);
        ASSERT_EQ(transport->modelName(), "Quenby");
        transport->setReconnectTimeout(row.timeout);
        std::thread stopper;
        if (row.stopAfter > 0)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(row.stopAfter));
                transport->stopReconnect();
            });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(transport->reconnect(), row.result);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (stopper.joinable())
            stopper.join();
        EXPECT_GE(seconds, row.seconds) << "a question gave up before its time";
        EXPECT_LT(seconds, row.seconds + 0.3) << "a question or a pause outlasted the reconnect's time";
    }
}

}  // namespace

}  // namespace kld
