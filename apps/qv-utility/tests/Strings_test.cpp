// The application's strings table as the bundle ships it: every key the
// utility's windows, its tasks pane, its status strip and the common
// library's smart-group editor ask for has its text there.
#include <gtest/gtest.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDTasks/KLDTaskController.h>

#include <testsupport/TreePaths.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kld::utility {

namespace {

std::string Text(CFStringRef s)
{
    char buffer[1024] = "";
    return s && CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "";
}

TRVCFOwner<CFStringRef> String(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// The text of the key in the bundle's "Localizable" table; "(none)" when
// the table has no entry for it.
std::string LookUp(CFBundleRef bundle, const std::string& key)
{
    TRVCFOwner<CFStringRef> text(
        CFBundleCopyLocalizedString(bundle, String(key), CFSTR("(none)"), CFSTR("Localizable")));
    return Text(text);
}

// The keys the application's own code asks for by name (the group titles
// come from KLDTaskGroupTitleKey).
const char* const kKeys[] = {
    // Start-up checks, quitting with unapplied changes.
    "NotEnoughSpaceTitle", "NotEnoughSpaceMsg", "NoComponentsTitle", "NoUtilityTitle", "NoUtilityMessage",
    "DevicesMenuTitle", "ViewMenuTitle", "DevicesMenuPrintersMenuTitle", "NoItemsMenuTitle", "IncompatibleTasksTitle",
    "IncompatibleTasksMessage", "DeviceOKButtonTitle", "MultipleAskSaveChangesAlertTitle",
    "MultipleAskSaveChangesAlertMsg", "MultipleAskSaveChangesReviewButtonTitle",
    "MultipleAskSaveChangesDiscardButtonTitle", "kCheckChangesAlertCancelButtonTitleKey",
    // The device window.
    "RecentUnreachableTitle", "RecentUnreachableMsg", "ConnectingMessage", "AbortButtonTitle",
    "kDeviceUnavailabilityAlertTitleKey", "kDeviceReconnectUnavailabilityAlertTitleKey",
    "kDeviceUnavailabilityAlertMessageKey", "kDeviceUnavailabilityAlertReconnectButtonTitleKey",
    "kDeviceUnavailabilityAlertSelectOtherButtonTitleKey",
    // The tasks pane, its toolbar items, View menu and search sheet.
    "DeviceNotSelectedMessageString", "DeviceNotAvailableMessageString", "None", "TasksItemTitleString",
    "TasksItemTooltipString", "SearchItemTitleString", "ShowAdvanced", "NoTasksFoundMessageString", "Search", "Cancel",
    "OK", "TaskCellWidth", "AskSaveChangesAlertTitle", "AskSaveChangesAlertMsg", "AskSaveCahngesApplyButtonTitle",
    "AskSaveChangesDontApplyButtonTitle",
    // The application and Window menus, the preferences, the View menu's
    // and the toolbar's own items.
    "AboutItemTitle", "PreferencesItemTitle", "HideItemTitle", "QuitItemTitle", "WindowMenuTitle", "MinimizeItemTitle",
    "ZoomItemTitle", "BringAllToFrontItemTitle", "AppManagerItemTitleString", "PreferencesWindowTitle",
    "PostLaunchActionLabel", "PostLaunchActionOpenLastSession", "PostLaunchActionOpenNewWindow", "AboutVersionPrefix",
    "HideDevicesItemTitle", "ShowDevicesItemTitle", "DevicesItemTitleString", "DevicesItemTooltipString",
    "HideToolbarItemTitle", "ShowToolbarItemTitle",
    // The status strip's states.
    "Unknown state", "Idle", "Busy", "Printing", "Off", "Error", "Out of ink", "Not answering", "Device state %1",
    // The devices pane's add windows (the common library's).
    "DiscoveryWindowTitle", "DiscoveryWindowFoundLabel", "DiscoveryWindowAddManuallyButtonTitle",
    "AddDeviceButtonTitle", "ManualAddWindowTitle", "ManualAddAddressLabel", "ManualAddNoAddressMessage",
    "ManualAddAddressTooLongMessage", "ManualAddInvalidAddressMessage"};

TEST(UtilityStrings, EveryKeyTheWindowsAskForHasItsText)
{
    TRVCFOwner<CFURLRef> folder(CFURLCreateWithFileSystemPath(
        nullptr, String(testsupport::BuildPath(TRV_UTILITY_RESOURCES)), kCFURLPOSIXPathStyle, true));
    TRVCFOwner<CFBundleRef> bundle(CFBundleCreate(nullptr, folder));
    ASSERT_TRUE(bundle);

    std::vector<std::string> keys(std::begin(kKeys), std::end(kKeys));
    for (int code = -1; code <= 10; ++code)
        keys.push_back(KLDTaskGroupTitleKey(code));
    for (const std::string& key : keys) {
        const std::string text = LookUp(bundle, key);
        EXPECT_NE(text, "(none)") << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    // The grid takes the cell width as a number; a text that is none falls
    // back without a word.
    EXPECT_EQ(LookUp(bundle, "TaskCellWidth"), "100");

    // The smart-group editor's texts come with the common library: the
    // application's table gives each of them as that library's table has it.
    std::ifstream file(testsupport::SourcePath(TRV_EDITOR_STRINGS), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    TRVCFOwner<CFPropertyListRef> editor(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    ASSERT_TRUE(editor && CFGetTypeID(editor) == CFDictionaryGetTypeID());
    auto table = static_cast<CFDictionaryRef>(editor.get());
    const CFIndex count = CFDictionaryGetCount(table);
    EXPECT_GT(count, 10);
    std::vector<const void*> names(static_cast<std::size_t>(count)), texts(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(table, names.data(), texts.data());
    for (CFIndex i = 0; i < count; ++i) {
        const std::string key = Text(static_cast<CFStringRef>(names[static_cast<std::size_t>(i)]));
        EXPECT_EQ(LookUp(bundle, key), Text(static_cast<CFStringRef>(texts[static_cast<std::size_t>(i)]))) << key;
    }
}

}  // namespace

}  // namespace kld::utility
