// The status strip: the status field decoded by the monitor's family, the
// bars of the model's supplies, and the polling thread with its start,
// stop, levels and unreachable device, on a connection of the test's and on
// the simulated disc printer.
#include <gtest/gtest.h>

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDDeviceConnection.h>
#include <KLDCommonLib/KLDTransportConnection.h>
#include <KLDTasks/KLDMonitor.h>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestApplication.h"

namespace kld {

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "kldtasks_threads_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const char* const kFamily = "ARev2Vers00DeviceStateParserFactory";

// A disc printer's device ID: state, black and colour levels.
std::string DeviceID(int state, int black, int color)
{
    char field[64];
    snprintf(field, sizeof field, "0080c980810000%02X0C18002%02X82C002%02X", state, black, color);
    return std::string("MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:") + field + ";";
}

// A connection that also answers which supplies the model takes: the
// disc printer's black (16) and colour (24) cartridges unless set.
struct FakeConnection : objc::Object, KLDDeviceConnection, KLDModelSuppliesSource {
    std::optional<std::string> deviceIDString() override
    {
        ++reads;
        std::lock_guard<std::mutex> guard(lock);
        return id;
    }
    std::vector<int> modelSupplies(const std::optional<std::string>& deviceID, int& error) override
    {
        std::lock_guard<std::mutex> guard(lock);
        askedWith.push_back(deviceID);
        error = suppliesError;
        return error == 0 ? kinds : std::vector<int>();
    }
    int connectionType() const override { return 2; }
    void set(std::optional<std::string> value)
    {
        std::lock_guard<std::mutex> guard(lock);
        id = std::move(value);
    }
    std::mutex lock;
    std::optional<std::string> id;
    std::atomic<int> reads{0};
    std::vector<int> kinds{16, 24};
    int suppliesError = 0;
    std::vector<std::optional<std::string>> askedWith;
};

// The kind, colour and level of each bar; "-" for an empty outline.
std::string Bars(const KLDMonitor& monitor)
{
    std::string text;
    for (const KLDMonitorBar& bar : monitor.bars())
        text += std::to_string(bar.kind) + ":" +
            (bar.reported ? std::to_string(bar.color) + "/" + std::to_string(bar.percent) : "-") + " ";
    return text;
}

CFDictionaryRef Description(const char* family, double interval)
{
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, family, kCFStringEncodingUTF8));
    TRVCFOwner<CFNumberRef> seconds(CFNumberCreate(nullptr, kCFNumberDoubleType, &interval));
    CFDictionarySetValue(d, CFSTR("DeviceStateFamily"), name);
    CFDictionarySetValue(d, CFSTR("PollInterval"), seconds);
    return d;
}

TEST(MonitorStatus, FamilyDecodesTheStatusField)
{
    const KLDMonitorStatus idle = KLDDecodeDeviceStatus(kFamily, DeviceID(0, 75, 20));
    ASSERT_TRUE(idle.known);
    EXPECT_EQ(idle.deviceState, 0);
    ASSERT_EQ(idle.supplies.size(), 2u);
    EXPECT_EQ(idle.supplies[0].kind, 16);
    EXPECT_EQ(idle.supplies[1].kind, 24);
    EXPECT_EQ(idle.supplies[0].color, 0);
    EXPECT_EQ(idle.supplies[0].percent, 75);
    EXPECT_EQ(idle.supplies[1].color, 7);
    EXPECT_EQ(idle.supplies[1].percent, 20);
    EXPECT_EQ(KLDDecodeDeviceStatus(kFamily, DeviceID(0x1A, 0, 20)).deviceState, 0x1A);
    EXPECT_EQ(KLDDeviceStateText(idle), "Idle");

    const std::string refused[] = {
        "MFG:Varnholt;MDL:Quenby;",                    // no status field
        "MFG:Varnholt;MDL:Quenby;S:zz;",               // one the family refuses
        DeviceID(0, 75, 20) + std::string(4096, 'x'),  // too long
    };
    for (const std::string& id : refused) {
        const KLDMonitorStatus status = KLDDecodeDeviceStatus(kFamily, id);
        EXPECT_FALSE(status.known) << id.substr(0, 60);
        EXPECT_TRUE(status.supplies.empty());
        EXPECT_EQ(KLDDeviceStateText(status), "Unknown state");
    }
    EXPECT_FALSE(KLDDecodeDeviceStatus("NoSuchFamily", DeviceID(0, 75, 20)).known);
}

TEST(Monitor, PollsUntilStoppedAndShowsLevelChangesWithinOnePoll)
{
    App();
    FakeConnection connection;
    connection.set(DeviceID(0, 75, 20));
    TRVCFOwner<CFDictionaryRef> description(Description(kFamily, 0.05));
    EXPECT_EQ(KLDMonitor::monitorWithConfig(description, nullptr), nullptr);
    KLDMonitor* monitor = KLDMonitor::monitorWithConfig(description, &connection);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->pollInterval(), 0.05);
    int unreachable = 0;
    monitor->setOnUnreachable([&] { ++unreachable; });
    QWidget* view = monitor->view();
    view->resize(554, 44);

    monitor->start();
    EXPECT_TRUE(monitor->isStarted());
    ASSERT_TRUE(RunUntil([&] { return monitor->status().supplies.size() == 2; }));
    EXPECT_EQ(monitor->status().supplies[0].percent, 75);
    EXPECT_EQ(Bars(*monitor), "16:0/75 24:7/20 ");
    const QImage image = view->grab().toImage();
    EXPECT_NE(image.pixel(554 - 12 - 72 - 72 + 12 + 5, 22), qRgb(255, 255, 255)) << "the black bar is filled";

    // The change shows from the first read after it (a read may be under
    // way when it happens).
    const int readsBefore = connection.reads;
    connection.set(DeviceID(2, 30, 20));
    ASSERT_TRUE(RunUntil([&] { return monitor->status().deviceState == 2; }));
    EXPECT_LE(connection.reads - readsBefore, 2);
    EXPECT_EQ(monitor->status().supplies[0].percent, 30);
    EXPECT_EQ(Bars(*monitor), "16:0/30 24:7/20 ");
    {
        std::lock_guard<std::mutex> guard(connection.lock);
        const std::vector<std::optional<std::string>> once{DeviceID(0, 75, 20)};
        EXPECT_EQ(connection.askedWith, once) << "asked until known, with the poll's own answer";
    }

    // A device that does not answer is reported once, and again after it
    // came back and went again.
    connection.set(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return unreachable == 1; }));
    const int reads = connection.reads;
    ASSERT_TRUE(RunUntil([&] { return connection.reads >= reads + 3; }));
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(unreachable, 1);
    // Meanwhile the strip shows no state and no bars of the earlier answer.
    EXPECT_FALSE(monitor->status().answering);
    EXPECT_FALSE(monitor->status().known);
    EXPECT_EQ(Bars(*monitor), "");
    connection.set(DeviceID(0, 30, 20));
    ASSERT_TRUE(RunUntil([&] { return monitor->status().answering && monitor->status().known; }));
    connection.set(std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return unreachable == 2; }));

    monitor->stop();
    EXPECT_FALSE(monitor->isStarted());
    const int stoppedAt = connection.reads;
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(connection.reads, stoppedAt) << "no reads once stopped";

    // A state set from outside shows until the next read after a start.
    monitor->setDeviceState(1);
    EXPECT_EQ(monitor->status().deviceState, 1);
    connection.set(DeviceID(0, 30, 20));
    monitor->start();
    ASSERT_TRUE(RunUntil([&] { return monitor->status().deviceState == 0; }));
    monitor->release();  // stops it
}

// The bars are the model's supplies in the model's order, each filled from
// the status record of its kind: a kind the status field lacks is an empty
// outline; without the model's supplies, or without a status the family
// reads, there are none. Until the model's supplies are known they are
// asked with every poll's answer.
TEST(Monitor, BarsAreTheModelsSuppliesFilledFromTheirRecords)
{
    App();
    TRVCFOwner<CFDictionaryRef> description(Description(kFamily, 0.02));
    struct Case {
        const char* what;
        std::vector<int> kinds;
        int suppliesError;
        std::optional<std::string> id;
        const char* bars;
    } const cases[] = {
        {"the model's order", {24, 16}, 0, DeviceID(0, 75, 20), "24:7/20 16:0/75 "},
        {"a kind the field lacks", {16, 24, 5}, 0, DeviceID(0, 0, 100), "16:0/0 24:7/100 5:- "},
        {"no region", {}, 2, DeviceID(0, 75, 20), ""},
        {"a field the family refuses", {16, 24}, 0, std::string("MFG:Varnholt;MDL:Quenby;S:zz;"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConnection connection;
        connection.kinds = c.kinds;
        connection.suppliesError = c.suppliesError;
        connection.set(c.id);
        KLDMonitor* monitor = KLDMonitor::monitorWithConfig(description, &connection);
        ASSERT_NE(monitor, nullptr);
        QWidget* view = monitor->view();
        view->resize(554, 44);
        monitor->start();
        ASSERT_TRUE(RunUntil([&] { return monitor->deliveries() >= 3; }));
        EXPECT_EQ(monitor->suppliesError(), c.suppliesError);
        EXPECT_EQ(Bars(*monitor), c.bars);
        EXPECT_EQ(monitor->status().known, c.id->find("S:zz") == std::string::npos);
        // Nothing but the state's words on the left: no bar was drawn.
        const QImage image = view->grab().toImage();
        bool drawn = false;
        for (int x = 554 / 2; x < 554; ++x)
            drawn = drawn || image.pixel(x, 22) != qRgb(255, 255, 255);
        EXPECT_EQ(drawn, std::string(c.bars) != "");
        monitor->stop();
        std::lock_guard<std::mutex> guard(connection.lock);
        EXPECT_EQ(connection.askedWith.size() > 1, c.suppliesError != 0);
        monitor->release();
    }
}

// The strip over the window's transport to the simulated printer, whose
// every answered query is the next update of its scenario: the bars are the
// model's supplies the device model gives through the disc printer's status
// factory, asked with the poll's own answer (a second read would show the
// scenario's next update). A printer never heard gives no region (error 2)
// for a URI that names its model, no model (error 1) for one that does
// not; either way no bars.
TEST(Monitor, ShowsWhatTheSimulatedPrinterSaysFromTheNextPoll)
{
    App();
    testsupport::TempFolder folder;
    auto update = [](const std::string& id) { return "<dict><key>device-id</key><string>" + id + "</string></dict>"; };
    auto scenario = [](const std::string& updates) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>device-id</key>"
               "<string>MFG:Varnholt;MDL:Quenby;</string><key>updates</key><array>" +
            updates + "</array></dict></plist>\n";
    };
    // The transport's first read asks twice (it locates the device first).
    testsupport::WriteFile(folder / "levels.plist",
                           scenario(update(DeviceID(0, 75, 20)) + update(DeviceID(0, 75, 20)) +
                                    update(DeviceID(2, 30, 20)) +
                                    "<dict><key>silent</key><integer>600</integer></dict>"));
    testsupport::WriteFile(folder / "silent.plist", scenario("<dict><key>silent</key><integer>600</integer></dict>"));
    TRVCFOwner<CFDictionaryRef> description(Description(kFamily, 0.5));

    struct Case {
        const char* scenario;
        const char* query;                       // after the printer's URI
        std::vector<std::pair<int, int>> shown;  // state and black level per delivery; -1: unknown
        int suppliesError;
    } const cases[] = {
        {"levels.plist", "", {{0, 75}, {2, 30}, {-1, -1}}, 0},  // the silence shows nothing of before, reported
        {"silent.plist", "", {{-1, -1}}, 1},                    // never heard: unknown state, no bars
        {"silent.plist", "?vendor=Varnholt&product=Quenby", {{-1, -1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + c.query);
        testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / c.scenario);
        ASSERT_NE(printer.port(), 0);
        std::shared_ptr<KLDTransport> transport =
            KLDTransport::transportWithDeviceInfo(*KLDDeviceInfo::deviceInfoWithURI(printer.uri() + c.query));
        ASSERT_TRUE(transport);
        KLDTransportConnection* connection = KLDTransportConnection::connectionWithTransport(transport);
        KLDMonitor* monitor = KLDMonitor::monitorWithConfig(description, connection);
        connection->release();
        ASSERT_NE(monitor, nullptr);
        int unreachable = 0;
        monitor->setOnUnreachable([&] { ++unreachable; });
        QWidget* view = monitor->view();
        view->resize(554, 44);
        monitor->start();
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            ASSERT_TRUE(RunUntil([&] { return monitor->deliveries() > static_cast<int>(i); }, 5000)) << i;
            ASSERT_EQ(monitor->deliveries(), static_cast<int>(i) + 1) << "one poll at a time";
            const auto [state, black] = c.shown[i];
            EXPECT_EQ(monitor->status().known, state >= 0) << i;
            EXPECT_EQ(monitor->status().deviceState, std::max(state, 0)) << i;
            EXPECT_EQ(monitor->status().supplies.empty(), black < 0) << i;
            EXPECT_EQ(monitor->suppliesError(), c.suppliesError) << i;
            if (black >= 0) {
                EXPECT_EQ(monitor->status().supplies[0].percent, black) << i;
                EXPECT_EQ(Bars(*monitor), "16:0/" + std::to_string(black) + " 24:7/20 ") << i;
            } else {
                EXPECT_EQ(Bars(*monitor), "") << i;
            }
            // The black bar's middle is filled exactly while a level shows.
            const QImage image = view->grab().toImage();
            EXPECT_EQ(image.pixel(554 - 12 - 72 - 72 + 12 + 5, 22) != qRgb(255, 255, 255), black > 0) << i;
        }
        EXPECT_EQ(unreachable, 1);
        monitor->release();
    }
}

}  // namespace

}  // namespace kld
