// The application's device list: its order by the sort descriptors (kept
// in the user defaults), the notifications of its changes, and which print
// queues it takes.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QCoreApplication>

#include <CFOwner.h>
#include <string>
#include <vector>

#include "KLDDeviceSelection.h"
#include "KLDQueueDevices.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

KLDDeviceInfo ListedDevice(const std::string& uri, const std::string& name = {})
{
    return *KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), uri}, {std::string(kKLDDeviceInfoNameKey), name}});
}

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
    std::string line = appkit::ToQString(name).toStdString();
    const void* device = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("KLDDeviceUserInfoKey")) : nullptr;
    const void* deviceName =
        device ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(device), CFSTR("KLDDeviceInfoNameKey")) : nullptr;
    if (deviceName)
        line += " " + appkit::ToQString(static_cast<CFStringRef>(deviceName)).toStdString();
    static_cast<std::vector<std::string>*>(observer)->push_back(line);
}

TEST(DeviceListTest, SortDescriptorsOrderTheListAndAvailabilityReordersIt)
{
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
        list.setSortDescriptors(row.descriptors);
        list.addDevices({ListedDevice("socket://d", "delta"), ListedDevice("socket://b", "Bravo")});
        list.addDevices({ListedDevice("socket://a", "alpha")});
        list.setAvailability(ListedDevice("socket://a"), false);
        EXPECT_EQ(ListOrder(list), row.order);
        list.setAvailability(ListedDevice("socket://b"), false);
        list.setAvailability(ListedDevice("socket://a"), true);
        EXPECT_EQ(ListOrder(list), row.afterBravo);
        EXPECT_FALSE(list.isAvailable(ListedDevice("socket://b")));
        EXPECT_TRUE(list.isAvailable(ListedDevice("socket://a")));
    }
}

TEST(DeviceListTest, AdditionsRemovalsAndChangesArePostedWithTheDataSourceAsObject)
{
    KLDDeviceDataSource list, other;
    std::vector<std::string> posted;
    for (std::string_view name :
         {kKLDDeviceDataSourceDidAddDeviceNotification, kKLDDeviceDataSourceDidRemoveDeviceNotification,
          kKLDDeviceDataSourceDeviceListDidChangeNotification})
        CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, RecordPosted,
                                        __CFOwner<CFStringRef>(appkit::CreateCFString(QString::fromUtf8(name))), &list,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    list.addDevices({ListedDevice("socket://a", "alpha"), ListedDevice("socket://b", "bravo")});
    list.addDevices({ListedDevice("socket://a", "alpha again")});  // listed already: nothing
    list.setAvailability(ListedDevice("socket://a"), true);        // unchanged: nothing
    list.setAvailability(ListedDevice("socket://a"), false);
    list.removeDevices({ListedDevice("socket://b"), ListedDevice("socket://c")});
    list.removeDevices({ListedDevice("socket://c")});
    other.addDevices({ListedDevice("socket://o", "other")});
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

TEST(DeviceListTest, TheSortDescriptorsPersistAndStoredOnesOfWrongTypesAreLeftOut)
{
    TestApplication();
    appkit::NSUserDefaults defaults(__CFOwner<CFStringRef>(appkit::CreateCFString(
        QStringLiteral("test.qvutility.devicelist.%1").arg(QCoreApplication::applicationPid()))));
    KLDDeviceSelectionHooks hooks;
    hooks.defaults = &defaults;
    {
        KLDDeviceSelection selection(hooks);
        selection.startSelectionWithParameters();
        EXPECT_TRUE(selection.sortDescriptors().empty());
        selection.setSortDescriptors({{"availability", false}, {"name", true}});
    }
    KLDDeviceSelection again(hooks);
    again.startSelectionWithParameters();
    EXPECT_EQ(again.sortDescriptors(), (std::vector<KLDSortDescriptor>{{"availability", false}, {"name", true}}));

    // A list whose first entry is no descriptor, and then no list at all.
    const int one = 1;
    __CFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &one));
    const void* keys[] = {CFSTR("key"), CFSTR("ascending")};
    const void* wrongValues[] = {CFSTR("name"), number.get()};
    const void* rightValues[] = {CFSTR("name"), kCFBooleanFalse};
    __CFOwner<CFDictionaryRef> wrong(CFDictionaryCreate(nullptr, keys, wrongValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
    __CFOwner<CFDictionaryRef> right(CFDictionaryCreate(nullptr, keys, rightValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
    const void* entries[] = {wrong.get(), number.get(), right.get()};
    __CFOwner<CFArrayRef> stored(CFArrayCreate(nullptr, entries, 3, &kCFTypeArrayCallBacks));
    defaults.setObject(stored, CFSTR("KLDDeviceListSortDescriptors"));
    KLDDeviceSelection mixed(hooks);
    mixed.startSelectionWithParameters();
    EXPECT_EQ(mixed.sortDescriptors(), (std::vector<KLDSortDescriptor>{{"name", false}}));
    defaults.setObject(CFSTR("name"), CFSTR("KLDDeviceListSortDescriptors"));
    KLDDeviceSelection none(hooks);
    none.startSelectionWithParameters();
    EXPECT_TRUE(none.sortDescriptors().empty());
}

TEST(DeviceListTest, OnlyTheQueuesOfServedModelsAreListed)
{
    const void* key = CFSTR("Quenby");
    __CFOwner<CFDictionaryRef> empty(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
    const void* value = empty.get();
    __CFOwner<CFDictionaryRef> configurations(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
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
    EXPECT_EQ(listed,
              (std::vector<std::string>{"usb USB disc usb://Varnholt/Quenby?serial=1",
                                        "network Network disc socket://192.0.2.7"}));
    EXPECT_TRUE(KLDQueueDevicesServed(queues, nullptr).empty());
}

}  // namespace

}  // namespace kld::utility
