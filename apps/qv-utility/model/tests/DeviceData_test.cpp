// The device list's data: its order by the sort descriptors, the
// notifications of its changes, and which print queues it takes.
#include <gtest/gtest.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <string>
#include <string_view>
#include <vector>

#include "KLDCFText.h"
#include "KLDDeviceDataSource.h"
#include "KLDQueueDevices.h"

namespace kld::utility {

namespace {

KLDDeviceInfo ListedDevice(const std::string& uri, const std::string& name = {})
{
    return *KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), uri}, {std::string(kKLDDeviceInfoNameKey), name}});
}

// Joins the names in list order with single spaces, so a whole order compares as one string such
// as "delta Bravo alpha".
std::string ListOrder(const KLDDeviceDataSource& list)
{
    std::string order;
    for (std::size_t i = 0; i < list.deviceCount(); ++i)
        order += (order.empty() ? "" : " ") + list.deviceAtIndex(i).name();
    return order;
}

// The names posted by the data source, each with the name of the device it
// carries.
void RecordPosted(CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef userInfo)
{
    // The line starts as the bare notification name, and stays so for a list change, whose user
    // info names no device.
    std::string line = KLDUTF8(name);
    // CFDictionaryGetValue must not be given a null dictionary, so the user info and the device
    // record are each checked before they are looked into.
    const void* device = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("KLDDeviceUserInfoKey")) : nullptr;
    const void* deviceName =
        device ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(device), CFSTR("KLDDeviceInfoNameKey")) : nullptr;
    if (deviceName)
        line += " " + KLDUTF8(static_cast<CFStringRef>(deviceName));
    // The observer pointer is the vector given at registration; it has to outlive the
    // registration, since each delivery writes through it.
    static_cast<std::vector<std::string>*>(observer)->push_back(line);
}

TEST(DeviceListTest, SortDescriptorsOrderTheListAndAvailabilityReordersIt)
{
    // Alpha is added last, so both sorted rows must move it or keep it behind by rule. In the name
    // rows Bravo stands between alpha and delta, which a plain byte comparison would not give, as
    // a capital B sorts before a small a.
    const struct {
        const char* what;
        std::vector<KLDSortDescriptor> descriptors;
        const char* order;       // after adding delta, Bravo, alpha (alpha unavailable)
        const char* afterBravo;  // then Bravo unavailable, alpha available
    } rows[] = {
        {"none: as added", {}, "delta Bravo alpha", "delta Bravo alpha"},
        {"by name", {{"name", true}, {"availability", false}}, "alpha Bravo delta", "alpha Bravo delta"},
        {"by availability", {{"availability", false}, {"name", true}}, "Bravo delta alpha", "alpha delta Bravo"},
        {"an unknown key keeps the order", {{"colour", true}}, "delta Bravo alpha", "delta Bravo alpha"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KLDDeviceDataSource list;
        // The descriptors are set while the list is empty, so the order checked below comes from
        // the additions and availability changes that follow.
        list.setSortDescriptors(row.descriptors);
        list.addDevices({ListedDevice("socket://d", "delta"), ListedDevice("socket://b", "Bravo")});
        list.addDevices({ListedDevice("socket://a", "alpha")});
        // With availability descending and then name, Bravo and delta are available and come first
        // in name order, and alpha follows: "Bravo delta alpha".
        list.setAvailability(ListedDevice("socket://a"), false);
        EXPECT_EQ(ListOrder(list), row.order);
        // No sort is requested here; the availability calls themselves have to reorder the list.
        // Bravo goes down and alpha comes up, so the available pair is alpha and delta, and the
        // availability row ends as "alpha delta Bravo".
        list.setAvailability(ListedDevice("socket://b"), false);
        list.setAvailability(ListedDevice("socket://a"), true);
        EXPECT_EQ(ListOrder(list), row.afterBravo);
        // Availability must have moved together with its device: after the reordering a flag left
        // at its old position would answer for another device.
        EXPECT_FALSE(list.isAvailable(ListedDevice("socket://b")));
        EXPECT_TRUE(list.isAvailable(ListedDevice("socket://a")));
    }
}

TEST(DeviceListTest, AdditionsRemovalsAndChangesArePostedWithTheDataSourceAsObject)
{
    // The second list shows the filter by object: the observer is registered for the address of
    // the first, so the addition to the other one must leave no line.
    KLDDeviceDataSource list, other;
    std::vector<std::string> posted;
    for (std::string_view name :
         {kKLDDeviceDataSourceDidAddDeviceNotification, kKLDDeviceDataSourceDidRemoveDeviceNotification,
          kKLDDeviceDataSourceDeviceListDidChangeNotification})
        CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, RecordPosted, KLDCFString(name),
                                        &list, CFNotificationSuspensionBehaviorDeliverImmediately);
    // Two devices in one call give two addition lines but a single list change, which follows
    // them.
    list.addDevices({ListedDevice("socket://a", "alpha"), ListedDevice("socket://b", "bravo")});
    list.addDevices({ListedDevice("socket://a", "alpha again")});  // listed already: nothing
    list.setAvailability(ListedDevice("socket://a"), true);        // unchanged: nothing
    // An availability change has no notification of its own among the three observed, so it shows
    // as a bare list change, the fourth expected line.
    list.setAvailability(ListedDevice("socket://a"), false);
    // Only bravo is listed, so the unknown device adds no removal line; the next call names
    // nothing but an unknown device and must post nothing.
    list.removeDevices({ListedDevice("socket://b"), ListedDevice("socket://c")});
    list.removeDevices({ListedDevice("socket://c")});
    other.addDevices({ListedDevice("socket://o", "other")});
    // Takes back the three registrations at once. The local center outlives this test, and a
    // registration left behind would point at a destroyed vector.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &posted);
    EXPECT_EQ(posted,
              (std::vector<std::string>{
                  "KLDDeviceDataSourceDidAddDeviceNotification alpha",
                  "KLDDeviceDataSourceDidAddDeviceNotification bravo",
                  "KLDDeviceDataSourceDeviceListDidChangeNotification",
                  "KLDDeviceDataSourceDeviceListDidChangeNotification",
                  "KLDDeviceDataSourceDidRemoveDeviceNotification bravo",
                  "KLDDeviceDataSourceDeviceListDidChangeNotification",
              }));
}

TEST(DeviceListTest, OnlyTheQueuesOfServedModelsAreListed)
{
    const void* key = CFSTR("Quenby");
    // The configuration is an empty dictionary because the filter is expected to need just the
    // presence of the model's key, not its contents.
    TRVCFOwner<CFDictionaryRef> empty(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    const void* value = empty.get();
    TRVCFOwner<CFDictionaryRef> configurations(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The rows pair a match with a near miss. For USB the model stands in the URI, where
    // "Quenby%20600" is a longer name than "Quenby"; for the network queues it stands in the last
    // field, where "Quenbyer" merely begins with it. The last queue gives no model at all.
    const std::vector<KLDPrintQueue> queues = {
        {"usb", "usb://Varnholt/Quenby?serial=1", "USB disc", ""},
        {"usbother", "usb://Varnholt/Quenby%20600?serial=2", "USB other", ""},
        {"network", "socket://192.0.2.7", "Network disc", "Varnholt Quenby"},
        {"networkother", "socket://192.0.2.8", "Other", "Varnholt Quenbyer"},
        {"noppd", "socket://192.0.2.9", "No PPD", ""},
    };
    std::vector<std::string> listed;
    for (const KLDDeviceInfo& device : KLDQueueDevicesServed(queues, configurations))
        listed.push_back(device.queueID() + " " + device.name() + " " + device.uri());
    // The two matches keep the order of the queues, and each device carries the queue's name, its
    // description and its URI.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"usb USB disc usb://Varnholt/Quenby?serial=1",
                                        "network Network disc socket://192.0.2.7"}));
    // Without configurations no model is served, so even the two matching queues are left out.
    EXPECT_TRUE(KLDQueueDevicesServed(queues, nullptr).empty());
}

}  // namespace

}  // namespace kld::utility
