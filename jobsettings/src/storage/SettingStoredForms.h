// Items of the stored forms of settings and job settings: checked readers of
// property-list items and the writers of the shared forms.
#ifndef JOBSETTINGS_SETTINGSTOREDFORMS_H
#define JOBSETTINGS_SETTINGSTOREDFORMS_H

#include <jobsettings/ValuePick.h>
#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISettingValue;

namespace stored {

// The item under `key`; AQVNotFoundException when missing.
void const* Lookup(ADictionary const& dictionary, AQVString const& key);

// Each reader raises AQVBadParameterException for null or an item of another type.
CFArrayRef ArrayItem(void const* item);
AQVString StringItem(void const* item);
ADictionary DictionaryItem(void const* item);
// The dictionary item itself, shared instead of copied: for reading only.
ADictionary DictionaryItemToRead(void const* item);
// A ref: a number from 0 to 2^32 - 1, anything else is refused.
unsigned int RefItem(void const* item);

// The items of an array that the caller keeps alive, read in place without
// the copy an AArray makes; out-of-range items raise
// AQVBadParameterException as AArray::GetValue does.
class ItemList {
public:
    explicit ItemList(void const* item) : array_(ArrayItem(item)) {}
    unsigned long long GetCount() const { return static_cast<unsigned long long>(CFArrayGetCount(array_)); }
    void const* GetValue(unsigned long long index) const;

private:
    CFArrayRef array_;
};

TRVCFOwner<CFNumberRef> Number(long long value);

// A value's stored form: its property-list representation, NaN for no value.
TRVCFOwner<CFTypeRef> ValueForm(ISettingValue const* value);

// ["ValuePick", default ref, [refs]].
AArray PickToArray(ValuePick<unsigned int> const& pick);
ValuePick<unsigned int> PickFromItem(void const* item);

}  // namespace stored
}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
