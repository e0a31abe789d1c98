// The user name a value's coded form may store: once read, it is the
// value's name as given, no longer derived from the value.
#ifndef JOBSETTINGS_SRC_STOREDUSERNAME_H
#define JOBSETTINGS_SRC_STOREDUSERNAME_H

#include <jobsettings/ASettingValue.h>
#include <jobsettings/ISettingValueDecoder.h>
#include <jobsettings/SettingValueCodeResult.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Takes the name under `key` when the decoder's answer is one of `taken`
// (a read, or also a stored item of another kind, which leaves the name
// empty).
enum class NameTaken { WhenRead, WhenPresent };

inline void DecodeStoredUserName(ASettingValue& value, ISettingValueDecoder const* decoder, AQVString const& key,
                                 NameTaken taken = NameTaken::WhenRead)
{
    AQVString name;
    int const result = decoder->DecodeString(key, name);
    if (taken == NameTaken::WhenRead ? result == kSettingValueCodeDone : result != kSettingValueCodeNotPresent) {
        value.SetUserName(name);
        value.SetUserNameDerived(false);
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
