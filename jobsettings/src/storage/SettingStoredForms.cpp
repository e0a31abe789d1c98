/*
 * Turns property-list items into typed values and back. The readers check the Core Foundation type
 * before they cast and throw on null or a mismatch, so a damaged item stops the read instead of
 * giving a wrong value. PickFromItem undoes PickToArray with the help of ItemList and RefItem, and
 * the writers throw AQVInternalException when no object could be made.
 */
#include "storage/SettingStoredForms.h"

#include "values/ValueText.h"

#include <jobsettings/ISettingValue.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <cmath>
#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0::stored {

namespace {

constexpr char const* kPickTag = "ValuePick";

// Null is tested first because CFGetTypeID must not be called on a null reference.
bool IsOfType(void const* item, CFTypeID type)
{
    return item != nullptr && CFGetTypeID(item) == type;
}

}  // namespace

void const* Lookup(ADictionary const& dictionary, AQVString const& key)
{
    void const* item = nullptr;
    dictionary.GetDataAsCFType(key, &item);
    return item;
}

CFArrayRef ArrayItem(void const* item)
{
    if (!IsOfType(item, CFArrayGetTypeID())) {
        throw AQVBadParameterException();
    }
    return static_cast<CFArrayRef>(item);
}

AQVString StringItem(void const* item)
{
    if (!IsOfType(item, CFStringGetTypeID())) {
        throw AQVBadParameterException();
    }
    return AQVString(static_cast<CFStringRef>(item));
}

ADictionary DictionaryItemToRead(void const* item)
{
    if (!IsOfType(item, CFDictionaryGetTypeID())) {
        throw AQVBadParameterException();
    }
    // The mutable reference type picks the ADictionary constructor that shares the item, so a
    // write through the result would reach the stored data itself.
    return ADictionary(static_cast<CFMutableDictionaryRef>(const_cast<void*>(item)));
}

void const* ItemList::GetValue(unsigned long long index) const
{
    // CFArrayGetValueAtIndex has no defined result past the end, so the bound is kept here; in an
    // empty array even index 0 throws.
    if (index >= GetCount()) {
        throw AQVBadParameterException();
    }
    return CFArrayGetValueAtIndex(array_, static_cast<CFIndex>(index));
}

ADictionary DictionaryItem(void const* item)
{
    if (!IsOfType(item, CFDictionaryGetTypeID())) {
        throw AQVBadParameterException();
    }
    return ADictionary(static_cast<CFDictionaryRef>(item));
}

unsigned int RefItem(void const* item)
{
    if (!IsOfType(item, CFNumberGetTypeID())) {
        throw AQVBadParameterException();
    }
    long long value = 0;
    // Reading into 64 bits leaves room for the range test: -1 and 4294967296 convert and are then
    // refused, while 1.5 already fails because its conversion would lose the fraction.
    if (!CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberLongLongType, &value) || value < 0 ||
        value > static_cast<long long>(UINT32_MAX)) {
        throw AQVBadParameterException("A value ref of the job-settings cache file is not a whole number "
                                       "from 0 to 4294967295",
                                       __LINE__, __FILE__);
    }
    return static_cast<unsigned int>(value);
}

TRVCFOwner<CFNumberRef> Number(long long value)
{
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberLongLongType, &value));
    if (number.get() == nullptr) {
        throw AQVInternalException();
    }
    return number;
}

TRVCFOwner<CFTypeRef> ValueForm(ISettingValue const* value)
{
    if (value == nullptr) {
        // NaN marks "no value", so the caller gets a real object to store and never a null one.
        double const nan = std::nan("");
        TRVCFOwner<CFTypeRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &nan));
        if (number.get() == nullptr) {
            throw AQVInternalException();
        }
        return number;
    }
    TRVCFOwner<CFTypeRef> form(value->CopyCFRepresentation());
    if (form.get() == nullptr) {
        throw AQVInternalException();
    }
    return form;
}

// A pick of 7 among the refs 7 and 9 becomes ["ValuePick", 7, [7, 9]].
AArray PickToArray(ValuePick<unsigned int> const& pick)
{
    AArray refs(pick.values.size());
    for (unsigned int ref : pick.values) {
        TRVCFOwner<CFNumberRef> number = Number(ref);
        refs.Append(number.get());
    }
    AArray out(3);
    out.Append(AQVString(kPickTag).GetCFString());
    TRVCFOwner<CFNumberRef> defaultRef = Number(pick.pick);
    out.Append(defaultRef.get());
    out.Append(refs.Get());
    return out;
}

ValuePick<unsigned int> PickFromItem(void const* item)
{
    static value_text::FixedKey const kTag(kPickTag);
    ItemList const array(item);
    // GetValue throws for an array of fewer than three items, so a short form is refused without a
    // separate length check; items after the third are not looked at.
    void const* tag = array.GetValue(0);
    if (!IsOfType(tag, CFStringGetTypeID()) || !(AQVString(static_cast<CFStringRef>(tag)) == kTag.Get())) {
        throw AQVBadParameterException();
    }
    ValuePick<unsigned int> pick;
    pick.pick = RefItem(array.GetValue(1));
    ItemList const refs(array.GetValue(2));
    for (unsigned long long i = 0; i < refs.GetCount(); ++i) {
        pick.values.push_back(RefItem(refs.GetValue(i)));
    }
    return pick;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0::stored
