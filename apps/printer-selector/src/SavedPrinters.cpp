/*
 * Keeps the saved printer addresses and the last launched one in the application's preferences.
 * Changes to the list go through one helper that copies the stored array, edits the copy and
 * writes it back, while reads take the stored value directly. Stored values are type-checked
 * before use, since a preference can hold any property list type.
 */
#include "PrinterSelector/SavedPrinters.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <functional>

#include "Texts.h"

namespace selector {

namespace {

const CFStringRef kSavedKey = CFSTR("List of saved printers");
const CFStringRef kLastLaunchedKey = CFSTR("lastLaunchedPrinterAddress");

// Gives no text for null, for a value of another type and for a string that can't be converted.
std::optional<std::string> TextOf(CFTypeRef value)
{
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return std::nullopt;
    std::string text;
    if (!cftext::CString(static_cast<CFStringRef>(value), text))
        return std::nullopt;
    return text;
}

// A mutable copy of the stored list (empty when there is none or it is not
// an array), changed by `edit` and stored back.
void EditList(const std::function<void(CFMutableArrayRef)>& edit)
{
    TRVCFOwner<CFPropertyListRef> value(CFPreferencesCopyAppValue(kSavedKey, kCFPreferencesCurrentApplication));
    // The stored array is immutable, hence the copy; a capacity of 0 means the copy may grow
    // without limit.
    TRVCFOwner<CFMutableArrayRef> list(value.get() && CFGetTypeID(value.get()) == CFArrayGetTypeID()
                                           ? CFArrayCreateMutableCopy(nullptr, 0, static_cast<CFArrayRef>(value.get()))
                                           : CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!list.get())
        return;
    edit(list.get());
    CFPreferencesSetAppValue(kSavedKey, list.get(), kCFPreferencesCurrentApplication);
    // Setting the value changes only the in-memory preferences; synchronizing writes them to disk.
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

}  // namespace

std::vector<std::optional<std::string>> PreferencesStore::Read()
{
    std::vector<std::optional<std::string>> entries;
    TRVCFOwner<CFPropertyListRef> value(CFPreferencesCopyAppValue(kSavedKey, kCFPreferencesCurrentApplication));
    if (!value.get() || CFGetTypeID(value.get()) != CFArrayGetTypeID())
        return entries;
    const auto list = static_cast<CFArrayRef>(value.get());
    // An entry that isn't text stays in the result as an empty optional, so positions here match
    // the stored array and can be passed to RemoveAt and ReplaceAt.
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
        entries.push_back(TextOf(CFArrayGetValueAtIndex(list, i)));
    return entries;
}

void PreferencesStore::Append(const std::string& address)
{
    TRVCFOwner<CFStringRef> text = CFText(address);
    // An address that isn't valid UTF-8 leaves the preferences untouched.
    if (!text.get())
        return;
    EditList([&](CFMutableArrayRef list) { CFArrayAppendValue(list, text.get()); });
}

void PreferencesStore::RemoveAt(std::size_t index)
{
    EditList([&](CFMutableArrayRef list) {
        // Index 3 of a three-entry list changes nothing, though the list is still written back.
        if (static_cast<CFIndex>(index) < CFArrayGetCount(list))
            CFArrayRemoveValueAtIndex(list, static_cast<CFIndex>(index));
    });
}

void PreferencesStore::ReplaceAt(std::size_t index, const std::string& address)
{
    TRVCFOwner<CFStringRef> text = CFText(address);
    if (!text.get())
        return;
    EditList([&](CFMutableArrayRef list) {
        // CFArraySetValueAtIndex appends when the index equals the count, so the strict comparison
        // keeps a replacement from growing the list.
        if (static_cast<CFIndex>(index) < CFArrayGetCount(list))
            CFArraySetValueAtIndex(list, static_cast<CFIndex>(index), text.get());
    });
}

std::optional<std::string> PreferencesStore::LastLaunched()
{
    TRVCFOwner<CFPropertyListRef> value(CFPreferencesCopyAppValue(kLastLaunchedKey, kCFPreferencesCurrentApplication));
    return TextOf(value.get());
}

void PreferencesStore::SetLastLaunched(const std::string& address)
{
    TRVCFOwner<CFStringRef> text = CFText(address);
    if (!text.get())
        return;
    CFPreferencesSetAppValue(kLastLaunchedKey, text.get(), kCFPreferencesCurrentApplication);
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

}  // namespace selector
