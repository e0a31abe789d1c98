// The application's device list: its sort descriptors, kept in the user
// defaults.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QCoreApplication>

#include <vector>

#include "KLDDeviceSelection.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Each case goes through startSelectionWithParameters(), after which sortDescriptors() shows what
// was taken from the defaults. A missing list, a list of mixed entries and a value that is no list
// must all leave a usable result, empty at worst.
TEST(DeviceListTest, TheSortDescriptorsPersistAndStoredOnesOfWrongTypesAreLeftOut)
{
    TestApplication();
    // The domain name carries the process ID, so two test processes running at once do not share a
    // stored list.
    appkit::NSUserDefaults defaults(TRVCFOwner<CFStringRef>(appkit::CreateCFString(
        QStringLiteral("test.qvutility.devicelist.%1").arg(QCoreApplication::applicationPid()))));
    KLDDeviceSelectionHooks hooks;
    hooks.defaults = &defaults;
    {
        // The inner scope destroys the first selection before the second is made, so the two
        // descriptors and their order have to reach the second one through the defaults.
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
    // One number does two jobs: in wrongValues it is an "ascending" that is not a boolean, and in
    // entries it is an element that is not a dictionary.
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &one));
    const void* keys[] = {CFSTR("key"), CFSTR("ascending")};
    const void* wrongValues[] = {CFSTR("name"), number.get()};
    const void* rightValues[] = {CFSTR("name"), kCFBooleanFalse};
    TRVCFOwner<CFDictionaryRef> wrong(CFDictionaryCreate(nullptr, keys, wrongValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    TRVCFOwner<CFDictionaryRef> right(CFDictionaryCreate(nullptr, keys, rightValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    // The valid entry stands last, so a reader that stopped at the first bad entry would give an
    // empty list instead of {"name", false}.
    const void* entries[] = {wrong.get(), number.get(), right.get()};
    TRVCFOwner<CFArrayRef> stored(CFArrayCreate(nullptr, entries, 3, &kCFTypeArrayCallBacks));
    defaults.setObject(stored, CFSTR("KLDDeviceListSortDescriptors"));
    KLDDeviceSelection mixed(hooks);
    mixed.startSelectionWithParameters();
    EXPECT_EQ(mixed.sortDescriptors(), (std::vector<KLDSortDescriptor>{{"name", false}}));
    // A plain string replaces the array under the same key, and a new selection must come out
    // empty.
    defaults.setObject(CFSTR("name"), CFSTR("KLDDeviceListSortDescriptors"));
    KLDDeviceSelection none(hooks);
    none.startSelectionWithParameters();
    EXPECT_TRUE(none.sortDescriptors().empty());
}

}  // namespace

}  // namespace kld::utility
