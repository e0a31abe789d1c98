/*
 * Checks how smart groups choose their devices, keep their rows and survive storage, and which
 * status image a device row gets. Rules are first tried directly on single devices, then through a
 * manager that reads a device list from a data source and refreshes its groups on update(). The
 * storage tests turn groups into one line of text, so that property lists written by hand, the
 * saved file and a second manager can be compared the same way. Saving runs against a temporary
 * configuration folder, which has to be set before the manager is created.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDDeviceStatusImage.h"
#include "KLDCommonLib/KLDSmartGroup.h"
#include "KLDCommonLib/KLDSmartGroupRecords.h"
#include "KLDCommonLib/KLDSmartGroupsManager.h"

namespace kld {

namespace {

using Rule = KLDSmartGroupRule;

// Builds a device from its URI. An empty name leaves the name key out of the record instead of
// storing an empty value. The result is dereferenced unchecked, so the URI must be one that
// deviceInfoWithDictionary accepts.
KLDDeviceInfo Device(const std::string& uri, const std::string& name = {})
{
    KLDDeviceRecord record{{std::string(kKLDDeviceInfoURIKey), uri}};
    if (!name.empty())
        record[std::string(kKLDDeviceInfoNameKey)] = name;
    return *KLDDeviceInfo::deviceInfoWithDictionary(record);
}

// A device list the tests change between updates. deviceAtIndex returns a reference into the
// vector, which adding or removing devices can invalidate, and at() throws for an index past the
// end.
class Devices : public KLDSmartGroupsDataSource {
public:
    std::size_t deviceCount() const override { return devices.size(); }
    const KLDDeviceInfo& deviceAtIndex(std::size_t index) const override { return devices.at(index); }
    std::vector<KLDDeviceInfo> devices;
};

// Each row is one rule, one device and whether the rule holds. Contains, DoesntContain, StartsWith
// and EndsWith ignore case, while Is and IsNot do not: "lab" is found in "Color LABEL printer",
// yet the name "Lab" is not "lab".
TEST(SmartGroupsTest, RulesMatchDevicesAsTheirCriteriaSay)
{
    const struct {
        Rule rule;
        KLDDeviceInfo device;
        bool holds;
    } cases[] = {
        {Rule::withValue(Rule::kName, Rule::kContains, "lab"), Device("socket://a", "Color LABEL printer"), true},
        {Rule::withValue(Rule::kName, Rule::kContains, "lab"), Device("socket://a", "Disc printer"), false},
        {Rule::withValue(Rule::kName, Rule::kDoesntContain, "LAB"), Device("socket://a", "Color label"), false},
        {Rule::withValue(Rule::kName, Rule::kIs, "lab"), Device("socket://a", "Lab"), false},
        {Rule::withValue(Rule::kName, Rule::kIs, "Lab"), Device("socket://a", "Lab"), true},
        {Rule::withValue(Rule::kName, Rule::kIsNot, "lab"), Device("socket://a", "Lab"), true},
        {Rule::withValue(Rule::kName, Rule::kStartsWith, "COLOR"), Device("socket://a", "Color label"), true},
        {Rule::withValue(Rule::kName, Rule::kStartsWith, "label"), Device("socket://a", "Color label"), false},
        // An absent value lets the rule hold: socket devices have no model.
        {Rule::withValue(Rule::kModel, Rule::kIs, "Quenby"), Device("socket://a", "Disc"), true},
        {Rule::withValue(Rule::kModel, Rule::kIs, "Quenby"), Device("usb://Maker/Other?serial=1"), false},
        {Rule::withValue(Rule::kModel, Rule::kContains, "quen"), Device("usb://Maker/Quenby%20600?serial=1"), true},
        // An empty value is never found.
        {Rule::withValue(Rule::kName, Rule::kContains, ""), Device("socket://a", "Disc"), false},
        {Rule::withValue(Rule::kName, Rule::kDoesntContain, ""), Device("socket://a", "Disc"), true},
        {Rule::withValue(Rule::kName, Rule::kEndsWith, ""), Device("socket://a", "Disc"), false},
        // EndsWith looks at the last occurrence.
        {Rule::withValue(Rule::kAddress, Rule::kEndsWith, ".LOCAL"), Device("dnssd://a.local.b.local"), true},
        {Rule::withValue(Rule::kAddress, Rule::kEndsWith, ".local"), Device("dnssd://a.local/q"), false},
        // Connection types; a device of none of them holds every such rule.
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kUSB), Device("pap://zone/name"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kUSB), Device("usb://M/N"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIsNot, Rule::kUSB), Device("usb://M/N"), false},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kBonjour), Device("dnssd://p._pdl._tcp"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kIP), Device("dnssd://p._pdl._tcp"), false},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kBonjour), Device("mdns://p"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kIP), Device("socket://10.0.0.2"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kBluetooth), Device("bluetooth://00"), true},
        {Rule::withValueType(Rule::kConnectionType, Rule::kIs, 9), Device("socket://10.0.0.2"), false},
        // Unknown codes hold.
        {Rule::withValue(Rule::kName, 99, "x"), Device("socket://a", "Disc"), true},
        {Rule::withValue(42, Rule::kIs, "x"), Device("socket://a", "Disc"), true},
    };
    // The rows have no labels, so the counter, starting at 0, identifies the failing one.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(KLDSmartGroup::deviceIsSuitableForRule(c.device, c.rule), c.holds)
            << "row " << row << ": " << c.device.uri() << " / " << c.device.name();
        ++row;
    }
}

// Covers how the results of several rules are combined, and which rules are complete enough to
// use.
TEST(SmartGroupsTest, MatchStylesAndRulesThatCanBeApplied)
{
    const KLDDeviceInfo disc = Device("socket://a", "Disc");
    // With no rules, "all" holds and "any" does not, since there is no rule that could fail or
    // succeed.
    EXPECT_TRUE(KLDSmartGroup::deviceIsSuitableForRules(disc, {}, KLDSmartGroup::kMatchAll));
    EXPECT_FALSE(KLDSmartGroup::deviceIsSuitableForRules(disc, {}, KLDSmartGroup::kMatchAny));
    const std::vector<Rule> oneOfTwo{Rule::withValue(Rule::kName, Rule::kIs, "Other"),
                                     Rule::withValue(Rule::kName, Rule::kIs, "Disc")};
    EXPECT_FALSE(KLDSmartGroup::deviceIsSuitableForRules(disc, oneOfTwo, KLDSmartGroup::kMatchAll));
    EXPECT_TRUE(KLDSmartGroup::deviceIsSuitableForRules(disc, oneOfTwo, KLDSmartGroup::kMatchAny));
    // The single rule fails for this device, as its name is "Disc" and not "Other", but an unknown
    // match style such as 7 lets the device in all the same.
    EXPECT_TRUE(KLDSmartGroup::deviceIsSuitableForRules(disc, {oneOfTwo[0]}, 7));

    // A text made of blanks alone counts as no value. Blanks around a real character do no harm,
    // and a rule with a value type needs no text.
    EXPECT_FALSE(Rule::withValue(Rule::kName, Rule::kIs, " \t ").canBeApplied());
    EXPECT_TRUE(Rule::withValue(Rule::kName, Rule::kIs, " x ").canBeApplied());
    EXPECT_TRUE(Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kUSB).canBeApplied());
    // A connection type has two criteria where a name has six, and a name offers no value types to
    // choose from.
    EXPECT_EQ(Rule::criteriaForProperty(Rule::kConnectionType).size(), 2u);
    EXPECT_EQ(Rule::criteriaForProperty(Rule::kName).size(), 6u);
    EXPECT_TRUE(Rule::valueTypesForProperty(Rule::kName).empty());
}

// Follows the rows of three groups while the device list shrinks and grows again. A row must stay
// the same object as long as its device is listed, so that whoever holds a pointer to it, such as
// a selection, keeps a valid one.
TEST(SmartGroupsTest, MembersFollowTheDevicesAndKeepTheirRows)
{
    Devices devices;
    devices.devices = {Device("socket://10.0.0.1", "Disc A"), Device("usb://M/N?serial=2", "Label"),
                       Device("socket://10.0.0.3", "Disc C")};
    KLDSmartGroupsManager manager("trv.test.smartgroups.members");
    // "disc" is found in "Disc A" and "Disc C" but not in "Label", which gives this group two
    // rows.
    manager.addSmartGroup(manager.smartGroupWithName("discs", {Rule::withValue(Rule::kName, Rule::kContains, "disc")},
                                                     KLDSmartGroup::kMatchAll));
    // Neither of these two groups has rules, so the match style alone decides: the first takes all
    // three devices, the second none.
    manager.addSmartGroup(manager.smartGroupWithName("all", {}, KLDSmartGroup::kMatchAll));
    manager.addSmartGroup(manager.smartGroupWithName("none", {}, KLDSmartGroup::kMatchAny));
    // The groups were added before there was a source; setting it fills them without a call to
    // update().
    manager.setDataSource(&devices);
    const auto discs = manager.smartGroupAtIndex(0);
    const auto all = manager.smartGroupAtIndex(1);
    ASSERT_EQ(discs->numberOfDevices(), 2u);
    EXPECT_EQ(all->numberOfDevices(), 3u);
    EXPECT_EQ(manager.smartGroupAtIndex(2)->numberOfDevices(), 0u);
    EXPECT_EQ(discs->deviceAtIndex(1)->deviceInfo().name(), "Disc C");

    // Kept as a bare pointer to compare identity later.
    const KLDSmartGroupDeviceInfo* rowA = discs->deviceAtIndex(0).get();
    // Weak, so that the test itself does not keep the row alive and expired() can show when the
    // group lets go. Index 1 is the row within the group; the device is third in the source.
    const std::weak_ptr<KLDSmartGroupDeviceInfo> rowC = discs->deviceAtIndex(1);
    EXPECT_NE(rowA, all->deviceAtIndex(0).get());  // one row per group
    EXPECT_EQ(manager.smartGroupForSmartGroupDevice(rowA), discs);
    // The device looked up has no name, unlike the listed "Disc C", and is still found by its URI.
    EXPECT_EQ(discs->smartGroupDeviceForDeviceInfo(Device("socket://10.0.0.3")).get(), rowC.lock().get());

    // Nothing changed in the source, so the update must keep both row objects and not build new
    // ones.
    manager.update();
    EXPECT_EQ(discs->deviceAtIndex(0).get(), rowA);
    EXPECT_EQ(discs->deviceAtIndex(1), rowC.lock());

    // Gone from the list: gone from every group; back: a new row.
    devices.devices.pop_back();
    manager.update();
    EXPECT_EQ(discs->numberOfDevices(), 1u);
    EXPECT_EQ(all->numberOfDevices(), 2u);
    // Neither the group nor the manager may hold on to the row of a device that has gone.
    EXPECT_TRUE(rowC.expired());
    devices.devices.push_back(Device("socket://10.0.0.3", "Disc C"));
    manager.update();
    EXPECT_EQ(discs->numberOfDevices(), 2u);
    // The first row has outlived both the removal and the return of its neighbour.
    EXPECT_EQ(discs->deviceAtIndex(0).get(), rowA);
}

// Null groups and positions outside the list are ignored without an error. Making a group with
// smartGroupWithName does not put it in the list; that takes an add or insert.
TEST(SmartGroupsTest, TheListIgnoresNullGroupsAndIndexesPastIt)
{
    KLDSmartGroupsManager manager("trv.test.smartgroups.list");
    const auto a = manager.smartGroupWithName("Lab", {}, 0);
    const auto b = manager.smartGroupWithName("lab", {}, 0);
    manager.addSmartGroup(a);
    manager.addSmartGroup(nullptr);
    // The list holds one group here, so position 2 is past the end and ignored. Position 1 equals
    // the size and appends, giving Lab, lab.
    manager.insertSmartGroup(b, 2);
    manager.insertSmartGroup(b, 1);
    // With two groups, index 2 is already outside. The null replacement and the removal at 5
    // change nothing either, so both groups remain.
    manager.replaceSmartGroupAtIndex(2, a);
    manager.replaceSmartGroupAtIndex(0, nullptr);
    manager.removeSmartGroupAtIndex(5);
    ASSERT_EQ(manager.numberOfSmartGroups(), 2u);
    // With one argument the call looks a group up by its exact name: "lab" finds the second group,
    // not "Lab", and "LAB" finds none.
    EXPECT_EQ(manager.smartGroupWithName("lab"), b);
    EXPECT_EQ(manager.smartGroupWithName("LAB"), nullptr);
    EXPECT_EQ(manager.indexOfSmartGroup(b.get()), 1u);
    EXPECT_EQ(manager.indexOfSmartGroup(nullptr), std::nullopt);
    // With rules and a style the call makes a group, and a missing name becomes "Smart Group".
    EXPECT_EQ(manager.smartGroupWithName(std::nullopt, {}, 0)->name(), "Smart Group");
}

// The groups in a line each: name, style, then the rules as
// property/criterion/valueType/value.
std::string Describe(const std::vector<KLDSmartGroupRef>& groups)
{
    std::string out;
    for (const auto& g : groups) {
        out += g->name() + ":" + std::to_string(g->matchStyle());
        // Every rule starts with a blank and every group ends with a semicolon, so an empty rule
        // text still shows as a trailing slash, as in "Smart Group:0 1/2/0/;".
        for (const auto& r : g->rules())
            out += " " + std::to_string(r.property()) + "/" + std::to_string(r.criterion()) + "/" +
                std::to_string(r.valueType()) + "/" + r.value();
        out += ";";
    }
    return out;
}

// Wraps the body in a property list document, parses it and reads groups from its root. A body
// that does not parse is reported as a failure of the test.
std::vector<KLDSmartGroupRef> ReadXML(const std::string& body)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size())));
    TRVCFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    EXPECT_TRUE(plist) << body;
    // The property list is released on return, so the groups must not depend on it.
    return KLDSmartGroupsFromRecord(plist.get());
}

// A wrong type in a group's own fields drops that group, a wrong type inside a rule drops just
// that rule, and the neighbours of either are kept. Missing fields take defaults: an empty
// dictionary reads as "Smart Group:0;" and an empty rule as "0/0/0/".
TEST(SmartGroupsTest, StoredRecordsTakeDefaultsAndSkipWrongTypes)
{
    // Property 1 and criterion 2, shared by the rows that need a rule with valid numbers.
    const std::string rule = "<key>SmartGroupRuleProperty</key><integer>1</integer>"
                             "<key>SmartGroupRuleCriterion</key><integer>2</integer>";
    // Numbers must be whole and in range: true and 1.5 are refused as a match style, and so is the
    // criterion 4294967296, which is 2 to the 32nd and would turn into 0 if cut to 32 bits.
    const struct {
        std::string groups;  // the array's elements
        const char* read;
    } cases[] = {
        {"<dict/>", "Smart Group:0;"},
        // No value type: a USB rule, whose stored text is not used.
        {"<dict><key>SmartGroupRules</key><array><dict>" + rule +
             "<key>SmartGroupRuleValue</key><string>x</string></dict></array></dict>",
         "Smart Group:0 1/2/0/;"},
        {"<dict><key>SmartGroupName</key><string>G</string><key>SmartGroupRulesMatchStyle</key><integer>1</integer>"
         "<key>SmartGroupRules</key><array><dict>" +
             rule + "<key>SmartGroupRuleValueType</key><integer>-1</integer></dict><dict/></array></dict>",
         "G:1 1/2/-1/ 0/0/0/;"},
        // Wrong kinds spoil the element that holds them.
        {"<string>G</string><array/><integer>3</integer>", ""},
        {"<dict><key>SmartGroupName</key><integer>3</integer></dict>", ""},
        {"<dict><key>SmartGroupRules</key><string>r</string></dict>", ""},
        {"<dict><key>SmartGroupRulesMatchStyle</key><true/></dict>", ""},
        {"<dict><key>SmartGroupRulesMatchStyle</key><real>1.5</real></dict>", ""},
        {"<dict><key>SmartGroupRules</key><array><string>r</string><dict><key>SmartGroupRuleProperty</key>"
         "<string>1</string></dict><dict><key>SmartGroupRuleCriterion</key><integer>4294967296</integer></dict>"
         "<dict><key>SmartGroupRuleValueType</key><integer>-1</integer><key>SmartGroupRuleValue</key><data>AA==</data>"
         "</dict></array></dict>",
         "Smart Group:0;"},
        {"<dict><key>SmartGroupName</key><string>A</string></dict><date>2020-01-01T00:00:00Z</date>"
         "<dict><key>SmartGroupName</key><string>B</string></dict>",
         "A:0;B:0;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ReadXML("<array>" + c.groups + "</array>")), c.read) << c.groups;
    // The root must be an array. A single group's dictionary gives no groups, although the same
    // dictionary inside an array would.
    EXPECT_EQ(Describe(ReadXML("<dict><key>SmartGroupName</key><string>A</string></dict>")), "");
}

// Saves two groups with one manager, then reads them back twice: straight from the file's bytes,
// and through a second manager with the same identifier.
TEST(SmartGroupsTest, GroupsRoundTripThroughTheUserDefaults)
{
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char folder[] = "/tmp/smartgroups.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Must come before the first manager, so that it finds an empty store and saves into the
    // temporary folder.
    setenv("XDG_CONFIG_HOME", folder, 1);
    const std::string id = "trv.test.smartgroups.store";
    // Starts as a text rule and is then switched to a value type while its text is still set.
    // Reading it back gives the type and an empty text, though the file still contains "typed".
    Rule wasText = Rule::withValue(Rule::kConnectionType, Rule::kIs, "typed");
    wasText.setValueType(Rule::kBonjour);
    {
        KLDSmartGroupsManager manager(id);
        EXPECT_EQ(manager.numberOfSmartGroups(), 0u);
        manager.addSmartGroup(manager.smartGroupWithName(
            "Lab & <Discs>", {Rule::withValue(Rule::kName, Rule::kStartsWith, "Disc \xC3\xA9"), wasText},
            KLDSmartGroup::kMatchAny));
        manager.addSmartGroup(manager.smartGroupWithName(std::nullopt, {}, KLDSmartGroup::kMatchAll));
        // The groups are saved by this explicit call, and the first manager is gone before the
        // file is read.
        ASSERT_TRUE(manager.serializeSmartGroups());
    }
    // The first rule is property 1 (name), criterion 4 (starts with), type -1 (text); the second
    // is 3 (connection), 2 (is), 2 (Bonjour). The unnamed group comes back under its default name.
    const char* expected = "Lab & <Discs>:1 1/4/-1/Disc \xC3\xA9 3/2/2/;Smart Group:0;";
    std::ifstream file(std::string(folder) + "/" + id + ".plist", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so this checks the path and name as
    // well.
    ASSERT_FALSE(bytes.empty());
    // The stored connection rule keeps the text it held.
    EXPECT_NE(bytes.find("typed"), std::string::npos);
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    TRVCFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    // The null test must come first, because CFGetTypeID needs a valid object.
    ASSERT_TRUE(plist && CFGetTypeID(plist) == CFDictionaryGetTypeID());
    TRVCFOwner<CFStringRef> key(CFStringCreateWithCString(nullptr, "SmartGroups", kCFStringEncodingUTF8));
    EXPECT_EQ(Describe(KLDSmartGroupsFromRecord(CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), key))),
              expected);
    // No load call is needed: a new manager already has the stored groups.
    KLDSmartGroupsManager again(id);
    std::vector<KLDSmartGroupRef> read;
    for (std::size_t i = 0; i < again.numberOfSmartGroups(); ++i)
        read.push_back(again.smartGroupAtIndex(i));
    EXPECT_EQ(Describe(read), expected);
    unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf " + std::string(folder)).c_str());
}

// A device counts as local when it has a queue that is not marked as removed.
TEST(DeviceStatusImageTest, TheRowsImageFollowsAvailabilityQueueAndHighlight)
{
    const std::string queue(kKLDDeviceInfoQueueIDKey), removed(kKLDDeviceInfoIsQueueRemovedKey);
    const std::string uri(kKLDDeviceInfoURIKey);
    const auto plain = *KLDDeviceInfo::deviceInfoWithDictionary({{uri, "socket://a"}});
    const auto queued = *KLDDeviceInfo::deviceInfoWithDictionary({{uri, "socket://a"}, {queue, "Disc"}});
    const auto gone = *KLDDeviceInfo::deviceInfoWithDictionary({{uri, "socket://a"}, {queue, "Disc"}, {removed, "1"}});
    // Highlighting changes the image of available devices alone: the queued device gives
    // "Available_Local_Selected" when available, but "NotAvailable_Local" with or without the
    // highlight when it is not.
    const struct {
        const KLDDeviceInfo* device;
        bool available, highlighted;
        const char* image;
    } cases[] = {
        {&plain, true, false, "Available_NotLocal"},       {&plain, true, true, "Available_NotLocal_Selected"},
        {&queued, false, false, "NotAvailable_Local"},     {&queued, false, true, "NotAvailable_Local"},
        {&queued, true, true, "Available_Local_Selected"}, {&gone, true, false, "Available_NotLocal"},
        {&gone, false, true, "NotAvailable_NotLocal"},
    };
    // at() makes an index outside the name table throw instead of reading past it.
    for (const auto& c : cases)
        EXPECT_STREQ(kKLDDeviceStatusImageNames.at(KLDDeviceStatusImageIndex(*c.device, c.available, c.highlighted)),
                     c.image)
            << c.device->infoDictionary().size() << c.available << c.highlighted;
}

}  // namespace

}  // namespace kld
