// The status monitor over device IDs decoded by the real device-state
// family: the evaluations' codes and supply states, change detection,
// start and stop, and the alert.
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonitorHelpers.h"
#include "UtilityClassic/KLDMonitor.h"
#include "UtilityClassic/KLDMonitorDeviceIdExtension.h"

namespace kldclassic {
namespace {

using test::DeviceIdConfig;
using test::FakeHost;
using test::kGood1;
using test::kGood2;
using test::kNoSupply;
using test::ListConnection;
using test::StatusID;
using test::Supply;
using Supplies = std::vector<KLDMonitorSupplyStatus>;

// Runs a KLDMonitor against a fake window and a connection that hands out prepared device IDs,
// then reads back what the monitor shows and reports. start() makes the first poll at once, and
// host.fire() calls the function the monitor passed to startTimer, so each call is one more poll
// with no waiting. The connection's list of IDs and the host's counters carry over between polls,
// so the order of calls decides what is expected. The last tests do without polling: they add
// supply states by hand, read a configuration from a property list, or build supply descriptions
// from text.
TEST(MonitorTest, EvaluationsGiveTheirCodesAndSupplyStates)
{
    // For two pens, the first supply record is the right pen (supply 8) and the second the left
    // (supply 7). An empty second record therefore gives {7, 14} and adds code 300. The
    // misinstalled pen of type 1 and the failed pen of type 3 are listed as supplies 1 and 10
    // instead of 8 and 7.
    const std::string twoPen = "doUpdateForTwoPenDeviceWithDeviceId";
    // Separate pens follow the configured supply names, with "PrintHead" names going to the second
    // list. The setup selector matters: Supply(1, 16, 0, 5) encodes to 41850064, and its raw level
    // 5 reads as low (7) after doSetupExWithDeviceId but as good (5) after doSetupWithDeviceId.
    const std::string separate = "doUpdateForSeparatePenDeviceWithDeviceId";
    // Expected pairs are supply, then status: {7, 14} is the left pen missing. Codes are compared
    // in order, the device state coming before pen codes but after 256. Flag bytes 0x90 and 0x09
    // add 256, while 0x80 and 0x08 do not. State 0x13 is 19 and leaves both supply lists empty
    // although neither pen is present. The last row has no status field, so codes and supplies
    // stay empty.
    const struct {
        const char* what;
        std::string setup, update, supplies, id;
        std::vector<int> codes;
        Supplies cartridges, printheads;
    } cases[] = {
        {"left pen missing",
         "doSetupWithDeviceId",
         twoPen,
         "",
         StatusID(0, kGood1, kNoSupply),
         {0, 300},
         {{7, 14}, {8, 5}},
         {}},
        {"misinstalled right pen of type 1",
         "doSetupWithDeviceId",
         twoPen,
         "",
         StatusID(0, Supply(1, 16, 1), kGood2),
         {0, 257},
         {{7, 5}, {1, 12}},
         {}},
        {"incorrect right pen",
         "doSetupWithDeviceId",
         twoPen,
         "",
         StatusID(0, Supply(0, 16, 2), kGood2),
         {0, 312},
         {{7, 5}, {8, 13}},
         {}},
        {"failed left pen of type 3",
         "doSetupWithDeviceId",
         twoPen,
         "",
         StatusID(0, kGood1, Supply(3, 24, 3)),
         {0, 263},
         {{10, 15}, {8, 5}},
         {}},
        {"state 19 skips the pens",
         "doSetupWithDeviceId",
         twoPen,
         "",
         StatusID(0x13, kNoSupply, kNoSupply),
         {19},
         {},
         {}},
        {"flags 0x90",
         "doSetupWithDeviceId",
         "doUpdateWithDeviceId",
         "",
         StatusID(5, kGood1, kGood2, 0x90),
         {256, 5},
         {},
         {}},
        {"flags 0x09",
         "doSetupWithDeviceId",
         "doUpdateWithDeviceId",
         "",
         StatusID(5, kGood1, kGood2, 0x09),
         {256, 5},
         {},
         {}},
        {"flags 0x80",
         "doSetupWithDeviceId",
         "doUpdateWithDeviceId",
         "",
         StatusID(5, kGood1, kGood2, 0x80),
         {5},
         {},
         {}},
        {"flags 0x08",
         "doSetupWithDeviceId",
         "doUpdateWithDeviceId",
         "",
         StatusID(5, kGood1, kGood2, 0x08),
         {5},
         {},
         {}},
        {"low black, extended",
         "doSetupExWithDeviceId",
         separate,
         "Black,Cyan",
         StatusID(0, Supply(1, 16, 0, 5)),
         {0},
         {{1, 7}, {2, 5}},
         {}},
        {"low black, not extended",
         "doSetupWithDeviceId",
         separate,
         "Black,Cyan",
         StatusID(0, Supply(1, 16, 0, 5)),
         {0},
         {{1, 5}, {2, 5}},
         {}},
        {"black out, extended",
         "doSetupExWithDeviceId",
         separate,
         "Black,Cyan",
         StatusID(0, Supply(1, 16, 0, 7)),
         {0},
         {{1, 10}, {2, 5}},
         {}},
        {"depleted black, version 3",
         "doSetupExWithDeviceId",
         separate,
         "Black,Cyan",
         StatusID(0, Supply(1, 16, 0, 0, 0), kGood2, 0x80, 3),
         {0},
         {{1, 9}, {2, 5}},
         {}},
        {"no printhead",
         "doSetupWithDeviceId",
         separate,
         "Black,PrintHeadBlack",
         StatusID(0, kGood1, kNoSupply),
         {0, 310},
         {{1, 5}},
         {{1, 14}}},
        {"incorrect printhead",
         "doSetupExWithDeviceId",
         separate,
         "Black,PrintHeadBlack",
         StatusID(0, kGood1, Supply(1, 24, 2)),
         {0},
         {{1, 5}},
         {{1, 13}}},
        {"one pen missing",
         "doSetupWithDeviceId",
         "doUpdateForOnePenDeviceWithDeviceId",
         "",
         StatusID(0, kNoSupply),
         {0, 300},
         {{0, 14}},
         {}},
        {"no status field", "doSetupWithDeviceId", twoPen, "", "MFG:Acme;MDL:Jet 5;", {}, {}, {}},
    };
    // Each row gets its own host, connection and monitor, so nothing shown for one row reaches the
    // next. The monitor is declared last and so is destroyed before the two objects it works with.
    for (const auto& c : cases) {
        FakeHost host;
        ListConnection connection;
        connection.ids = {c.id};
        KLDMonitor monitor(DeviceIdConfig(c.setup, c.update, c.supplies), &connection, host);
        monitor.start();
        EXPECT_EQ(monitor.shownStatusCodes(), c.codes) << c.what;
        EXPECT_EQ(monitor.shownCartridges(), c.cartridges) << c.what;
        EXPECT_EQ(monitor.shownPrintheads(), c.printheads) << c.what;
        // The model comes from the MDL field, so it is expected even in the row without a status
        // field.
        EXPECT_EQ(host.texts[KLDMonitorHost::Field::model], "Jet 5") << c.what;
    }
}

TEST(MonitorTest, SecondaryFeatureRulesApplyWhateverTheDeviceState)
{
    KLDMonitorConfig config = DeviceIdConfig("doSetupWithDeviceId", "doUpdateForTwoPenDeviceWithDeviceId");
    // Each rule pairs a regular expression with the code to add. The state is matched as decimal
    // text, so 0x13 is "19" and adds 500. "(" is not a valid expression; it must add nothing and
    // must not stop the other rules.
    config.zFieldRules["printer-state"] = {{"^19$", 500}, {"^5$", 501}, {"(", 502}};
    // A value name the device ID does not provide adds no code, even with a pattern that matches
    // anything.
    config.zFieldRules["no-such-value"] = {{".*", 503}};
    FakeHost host;
    ListConnection connection;
    // One ID is used per poll. The first has state 19, where the pen evaluation is skipped, so 500
    // shows that the rules run regardless.
    connection.ids = {StatusID(0x13, kNoSupply, kNoSupply), StatusID(5)};
    KLDMonitor monitor(config, &connection, host);
    monitor.start();
    EXPECT_EQ(monitor.shownStatusCodes(), (std::vector<int>{19, 500}));
    host.fire();
    // Each poll builds its codes afresh: 19 and 500 are gone.
    EXPECT_EQ(monitor.shownStatusCodes(), (std::vector<int>{5, 501}));
}

TEST(MonitorTest, ChangesArePostedFromTheSecondPollAndAfterARestart)
{
    FakeHost host;
    ListConnection connection;
    // The first two IDs are equal, so the second poll finds no difference. The third has both pens
    // good and, being last, is also what the restarted monitor reads.
    connection.ids = {StatusID(0, kGood1, kNoSupply), StatusID(0, kGood1, kNoSupply), StatusID(0)};
    KLDMonitor monitor(DeviceIdConfig("doSetupWithDeviceId", "doUpdateForTwoPenDeviceWithDeviceId"), &connection, host);
    monitor.start();
    EXPECT_TRUE(host.changes.empty());  // the first poll shows, posts nothing
    EXPECT_EQ(host.texts[KLDMonitorHost::Field::supplies], "SuppliesStatusLeftCartridgeName - SuppliesStatusMissing");
    host.fire();
    EXPECT_TRUE(host.changes.empty());  // the same again
    host.fire();
    ASSERT_EQ(host.changes.size(), 1u);
    // The flags are device, cartridges and printheads. Code 300 disappears and the left pen goes
    // from missing to good, while the printhead list is empty both times.
    EXPECT_EQ(host.changes[0], std::make_tuple(true, true, false));
    EXPECT_EQ(host.texts[KLDMonitorHost::Field::supplies], "SuppliesStatusGood");

    monitor.stop();
    EXPECT_TRUE(monitor.shownStatusCodes().empty());
    monitor.start();  // compared with the emptied lists
    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_EQ(host.changes[1], std::make_tuple(true, true, false));

    // The same codes in another order are a change.
    monitor.addStatusCode(1);
    monitor.addStatusCode(2);
    // Codes added by hand collect until showStatus shows and compares them. This call posts the
    // third change, and the next additions start from an empty list; otherwise the later result
    // would begin with 1.
    monitor.showStatus();
    monitor.addStatusCode(2);
    monitor.addStatusCode(1);
    monitor.addStatusCode(2);  // once only
    monitor.showStatus();
    // The order is that of first addition, so the repeated 2 neither moves nor appears twice.
    EXPECT_EQ(monitor.shownStatusCodes(), (std::vector<int>{2, 1}));
    ASSERT_EQ(host.changes.size(), 4u);
    // No supplies were added before either showStatus call, so only the device flag is set.
    EXPECT_EQ(host.changes[3], std::make_tuple(true, false, false));
}

TEST(MonitorTest, StartTwiceSetsUpOnceWithOneTimer)
{
    FakeHost host;
    ListConnection connection;
    connection.ids = {StatusID(0)};
    KLDMonitor monitor(DeviceIdConfig("doSetupWithDeviceId", "doUpdateWithDeviceId"), &connection, host);
    monitor.start();
    // Setup creates this data, so finding the same pointer after the second start() shows that the
    // first setup was kept.
    const KLDMonitorDeviceIdExtensionData* data = monitor.protocolData();
    ASSERT_TRUE(data);
    monitor.start();
    EXPECT_EQ(monitor.protocolData(), data);
    EXPECT_EQ(host.timersStarted, 1);
    EXPECT_EQ(host.interval, 5.0);
    monitor.stop();
    // After stop() there is no protocol data, so a pointer obtained earlier should not be relied
    // on.
    EXPECT_FALSE(monitor.protocolData());
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_EQ(host.timersStopped, 1);
}

TEST(MonitorTest, AnUnreachablePrinterIsReportedAtEveryPoll)
{
    FakeHost host;
    ListConnection connection;
    // The last list entry is never removed, so every poll gets no device ID.
    connection.ids = {std::nullopt};
    KLDMonitorConfig config = DeviceIdConfig("doSetupWithDeviceId", "doUpdateWithDeviceId");
    KLDMonitor monitor(config, &connection, host);
    monitor.start();
    host.fire();
    // One report comes from start() and one from the timer. Unlike status changes, this is not
    // held back when nothing has changed.
    EXPECT_EQ(host.unreachable, 2);
    EXPECT_TRUE(host.texts.empty());

    // The second monitor has its own host, so its count starts at zero.
    config.reachabilitySelector.reset();  // no check: unreachable as well
    FakeHost other;
    // The connection would now answer with a good ID, so the single report comes from the missing
    // selector and not from the printer.
    connection.ids = {StatusID(0)};
    KLDMonitor unchecked(config, &connection, other);
    unchecked.start();
    EXPECT_EQ(other.unreachable, 1);
}

TEST(MonitorTest, ALastingCriticalCodeShowsTheAlertOnceAndItsEndHidesIt)
{
    KLDMonitorConfig config = DeviceIdConfig("doSetupWithDeviceId", "doUpdateForTwoPenDeviceWithDeviceId");
    // An entry holds the name and then the alert message. Having an alert message is what puts 300
    // among the critical errors; code 0 has just a name and stays out.
    config.statusValues[300] = {std::string("LeftMissing"), std::string("LeftMissingAlert")};
    config.statusValues[0] = {std::string("Idle"), std::nullopt};
    config.statusValues[5] = {std::nullopt, std::nullopt};  // no "name": no text
    FakeHost host;
    ListConnection connection;
    connection.ids = {StatusID(0, kGood1, kNoSupply), StatusID(0, kGood1, kNoSupply), StatusID(5)};
    KLDMonitor monitor(config, &connection, host);
    monitor.start();
    EXPECT_EQ(host.texts[KLDMonitorHost::Field::status], "Idle");
    EXPECT_EQ(monitor.criticalErrors(), std::vector<int>{300});
    host.fire();
    // Two polls with the same critical code lead to one showAlert and no update. FakeHost marks
    // the alert visible when it is shown, so the monitor can see that there is something to hide
    // later.
    EXPECT_EQ(host.alertShown, 1);
    EXPECT_EQ(host.alertUpdated, 0);
    // The third ID has state 5 and two good pens, so code 300 ends and the alert is hidden.
    host.fire();
    EXPECT_EQ(host.alertHidden, 1);
    EXPECT_TRUE(monitor.criticalErrors().empty());
    // Code 5 has an entry without a name, so the text falls back to the unknown status.
    EXPECT_EQ(host.texts[KLDMonitorHost::Field::status], "DeviceStatusUnknown");
}

TEST(MonitorTest, SupplyLines)
{
    // Appearance 0 puts everything on one line and appearance 1 gives each supply its own. The
    // number of declared cartridges changes the wording: two low ones out of four are counted as
    // "2 SuppliesStatusLow", while two out of two are named as both. With everything good, either
    // appearance gives the same single text.
    const struct {
        int appearance;
        unsigned cartridgesDeclared;
        Supplies cartridges, printheads;
        const char* line;
    } cases[] = {
        {0, 4, {{1, 7}, {2, 7}}, {}, "2 SuppliesStatusLow"},
        {0, 2, {{1, 7}, {2, 7}}, {}, "SuppliesStatusBothCartridgeName - SuppliesStatusLow"},
        {0, 2, {{1, 14}, {2, 14}}, {}, "SuppliesStatusBothCartridgesMissing"},
        {0, 0, {{1, 10}}, {}, "SuppliesStatusBlackCartridgeName - SuppliesStatusOut"},
        {0, 0, {{1, 5}}, {}, "SuppliesStatusGood"},
        {1,
         0,
         {{1, 7}},
         {{2, 14}},
         "CartridgeStatusLow - SuppliesStatusBlackCartridgeName\n"
         "PrintheadStatusMissing - SuppliesStatusCyanPrintheadName"},
        {1, 0, {{1, 5}}, {{2, 5}}, "SuppliesStatusGood"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        // A null connection is enough here because the monitor is never started; showStatus works
        // on the states added below.
        KLDMonitor monitor(KLDMonitorConfig{}, nullptr, host);
        monitor.setAppearance(c.appearance);
        monitor.setNumberOfCartirdges(c.cartridgesDeclared);
        // The call takes status before supply, the reverse of the pairs in the table, so {1, 7} is
        // passed as 7, 1.
        for (const auto& s : c.cartridges)
            monitor.addSuppliesStatusForCartridge(s.status, s.supply);
        for (const auto& s : c.printheads)
            monitor.addSuppliesStatusForPrinthead(s.status, s.supply);
        monitor.showStatus();
        EXPECT_EQ(host.texts[KLDMonitorHost::Field::supplies], c.line);
    }
}

TEST(MonitorTest, AConfigurationReadsOnlyValuesOfTheirTypes)
{
    // Most values here have the wrong type on purpose. The timer interval is a string, the setup
    // selector a number and the supplies an array, and each must be left at its default instead of
    // being converted.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>timerInterval</key><string>5</string><key>setupSelector</key><integer>1</integer>"
        "<key>updateSelector</key><string>doUpdateWithDeviceId</string><key>Supplies</key><array/>"
        "<key>StatusValues</key><dict><key>300</key><dict><key>alertMsg</key><integer>1</integer></dict>"
        "<key>x1</key><dict><key>name</key><string>Bad key</string></dict><key>301</key><string>no entry</string>"
        "<key>-2</key><dict><key>name</key><string>Minus</string></dict></dict>"
        "<key>zFieldChecking</key><dict><key>printer-state</key><dict><key>a</key><string>1</string>"
        "<key>b</key><integer>7</integer></dict><key>other</key><string>x</string></dict></dict></plist>";
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    auto dictionary = static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    ASSERT_TRUE(dictionary);
    const KLDMonitorConfig config = KLDMonitorConfig::FromDictionary(dictionary);
    // Both objects came from Create functions, so the test owns and releases them. Doing so before
    // the checks means the configuration must hold its own copies of the text.
    CFRelease(dictionary);
    CFRelease(data);
    EXPECT_EQ(config.timerInterval, 0.0f);
    EXPECT_EQ(config.setupSelector, std::nullopt);
    EXPECT_EQ(config.updateSelector, "doUpdateWithDeviceId");
    EXPECT_EQ(config.supplies, std::nullopt);
    // Only 300 and -2 remain: "x1" is not a number, and the value of 301 is not a dictionary.
    // Negative keys are accepted.
    ASSERT_EQ(config.statusValues.size(), 2u);
    EXPECT_TRUE(config.statusValues.at(300).alertMsg.has_value());  // present counts, whatever its type
    EXPECT_EQ(config.statusValues.at(300).name, std::nullopt);
    EXPECT_EQ(config.statusValues.at(-2).name, "Minus");
    // "other" is dropped because its value is a string. Within "printer-state", rule "a" is
    // dropped because its code is a string, which leaves "b" with 7.
    ASSERT_EQ(config.zFieldRules.size(), 1u);
    EXPECT_EQ(config.zFieldRules.at("printer-state"), (std::vector<std::pair<std::string, long long>>{{"b", 7}}));
    // A null dictionary is accepted and gives an empty configuration.
    EXPECT_EQ(KLDMonitorConfig::FromDictionary(nullptr).statusValues.size(), 0u);
}

TEST(MonitorTest, SuppliesTextMakesOneDescriptionPerName)
{
    // Names are matched without regard to case, as "cyan" shows, and the unknown "Nothing" gives
    // no description. The "PrintHead" prefix sends a name to the printheads, which leaves two
    // cartridges and one printhead from five names.
    const KLDMonitorDeviceIdExtensionData data(DeviceIdConfig("", "", "Black,cyan,Black,PrintHeadCyanMagenta,Nothing"));
    ASSERT_EQ(data.cartridges().size(), 2u);
    // Descriptors are positions in the comma-separated text: "Black" stands at 0 and 2, so its one
    // description holds both.
    EXPECT_EQ(data.cartridges()[0].descriptors(), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(data.cartridges()[1].code(), 2);
    ASSERT_EQ(data.printheads().size(), 1u);
    EXPECT_EQ(data.printheads()[0].code(), 5);
    EXPECT_EQ(data.printheads()[0].statusCodeOffset(), 330);
}

}  // namespace
}  // namespace kldclassic
