// The disc printer's shipped model configuration read through the real
// monitor: its device IDs give their state, both supplies and the out-of-ink
// alert; and every text the monitor shows has its entry in the shipped
// strings table.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "MonitorHelpers.h"
#include "UtilityClassic/KLDMonitor.h"

namespace kldclassic {
namespace {

using test::FakeHost;
using test::ListConnection;
using Supplies = std::vector<KLDMonitorSupplyStatus>;

// Reads the file as raw bytes and leaves the format to CoreFoundation. The result is null when the
// file can't be read, is not a property list or has something other than a dictionary at its top,
// so callers check it before use.
TRVCFOwner<CFDictionaryRef> ShippedConfiguration()
{
    std::ifstream file(testsupport::SourcePath(TRV_CLASSIC_DISC_PRINTER_CONFIG), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    // The parsed object is owned here but still a plain pointer, so one of the wrong type has to
    // be released by hand before the null result is returned.
    if (list && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        CFRelease(list);
        list = nullptr;
    }
    return TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(list));
}

TEST(ShippedConfigurationTest, DiscPrinterDeviceIdsGiveStateSuppliesAndTheOutOfInkAlert)
{
    const TRVCFOwner<CFDictionaryRef> configuration = ShippedConfiguration();
    ASSERT_TRUE(configuration);
    // The value is borrowed from the configuration and not retained, so the configuration must
    // stay alive for as long as monitors use the description.
    const void* monitorDescription = CFDictionaryGetValue(configuration, CFSTR("Monitor"));
    ASSERT_TRUE(monitorDescription && CFGetTypeID(monitorDescription) == CFDictionaryGetTypeID());

    // Supply records: black C18x02, colour 82Cx02, then the level in percent;
    // x is the ink-level code (5 low, 7 out). Black is the right pen (8),
    // colour the left one (7).
    const std::string head = "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000";
    // Traced through the first case: status 00, then C18 with ink code 0 and level 4B (75 %), then
    // 82C with code 0 and level 14 (20 %). The expected cartridges pair a pen with its supply
    // state, the left pen first although the black record leads: state 5 for ink code 0, 7 for
    // code 5 and 10 for code 7. Status 1A is 26, the one code here that is also critical.
    const struct {
        const char* what;
        std::string id;
        std::vector<int> codes, critical;
        Supplies cartridges;
        const char* status;
    } cases[] = {
        {"idle, black 75 %, colour 20 %", head + "000C180024B82C00214;", {0}, {}, {{7, 5}, {8, 5}}, "DeviceStatusIdle"},
        {"printing, colour low", head + "020C180024B82C50205;", {2}, {}, {{7, 7}, {8, 5}}, "DeviceStatusPrinting"},
        {"out of ink, black out", head + "1A0C187020082C00264;", {26}, {26}, {{7, 5}, {8, 10}}, "DeviceStatusOutOfInk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Host and connection are made anew for each case and declared before the monitor, so that
        // they outlive it and no text is left over from the case before.
        FakeHost host;
        ListConnection connection;
        connection.ids = {c.id};
        KLDMonitor monitor(static_cast<CFDictionaryRef>(monitorDescription), &connection, host);
        // start() takes a first reading at once: the checks follow directly, without a timer
        // having to fire, and the host has been given the interval of 3 seconds.
        monitor.start();
        EXPECT_EQ(host.interval, 3.0);
        EXPECT_EQ(monitor.shownStatusCodes(), c.codes);
        EXPECT_EQ(monitor.shownCartridges(), c.cartridges);
        EXPECT_EQ(monitor.criticalErrors(), c.critical);
        EXPECT_EQ(host.texts[KLDMonitorHost::Field::status], c.status);
        monitor.stop();
    }
}

// A host that records every key the monitor looks up.
class RecordingHost : public FakeHost {
public:
    // Answers the key itself, so the monitor goes on with a text that isn't empty. The set keeps
    // one copy of a key however many monitors ask for it.
    std::string localized(const std::string& key) override
    {
        keys.insert(key);
        return key;
    }
    std::set<std::string> keys;
};

TEST(ShippedConfigurationTest, EveryTextTheMonitorShowsHasItsEntryInTheShippedTable)
{
    std::ifstream file(testsupport::SourcePath(TRV_CLASSIC_STRINGS), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    TRVCFOwner<CFPropertyListRef> table(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    ASSERT_TRUE(table && CFGetTypeID(table) == CFDictionaryGetTypeID());
    const TRVCFOwner<CFDictionaryRef> configuration = ShippedConfiguration();
    ASSERT_TRUE(configuration);
    const auto* monitorDescription =
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(configuration, CFSTR("Monitor")));
    ASSERT_TRUE(monitorDescription);

    // Every supply state of every cartridge and print head, each way the
    // lines are drawn, and every status code the configuration names.
    RecordingHost host;
    ListConnection connection;
    // That makes 2 x 2 x 16 x 16 = 1024 combinations, each with a monitor of its own so that
    // supplies don't pile up from one to the next. The states are set by hand and showStatus()
    // called directly; no monitor is started. One host serves them all and gathers the keys.
    for (int appearance : {0, 1})
        for (unsigned cartridges : {1u, 2u})
            for (int state = 0; state < 16; ++state)
                for (int supply = 0; supply <= 15; ++supply) {
                    KLDMonitor monitor(monitorDescription, &connection, host);
                    monitor.setAppearance(appearance);
                    monitor.setNumberOfCartirdges(cartridges);
                    monitor.addSuppliesStatusForCartridge(state, supply);
                    // The second cartridge must be another pen than the first: pen 7 is added, or
                    // pen 8 when the first is already 7.
                    if (cartridges == 2)
                        monitor.addSuppliesStatusForCartridge(state, supply == 7 ? 8 : 7);
                    if (supply >= 1 && supply <= 11)
                        monitor.addSuppliesStatusForPrinthead(state, supply);
                    // The code -1 lies outside the 0 to 399 tried further down, so this loop is
                    // about the supply lines and the next one about the status codes.
                    monitor.addStatusCode(-1);
                    monitor.showStatus();
                }
    // Guards against an empty result: with hardly any status values in the configuration, the loop
    // below would pass without testing much. The check on the number of recorded keys does the
    // same for both loops.
    const CFIndex count = CFDictionaryGetCount(
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(monitorDescription, CFSTR("StatusValues"))));
    EXPECT_GT(count, 10);
    // Codes the configuration does not name are tried as well, so a text the monitor looks up for
    // an unknown code needs its entry too.
    for (int code = 0; code < 400; ++code) {
        KLDMonitor monitor(monitorDescription, &connection, host);
        monitor.addStatusCode(code);
        monitor.showStatus();
    }
    EXPECT_GT(host.keys.size(), 40u);
    for (const std::string& key : host.keys) {
        const TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(table.get()), name.get());
        // An empty string counts as no entry. The check does not stop the test, so one run reports
        // the key of each text that lacks one.
        EXPECT_TRUE(value && CFGetTypeID(value) == CFStringGetTypeID() &&
                    CFStringGetLength(static_cast<CFStringRef>(value)) > 0)
            << key;
    }
}

}  // namespace
}  // namespace kldclassic
