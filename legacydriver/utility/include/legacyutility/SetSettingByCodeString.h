// Makes a setting take the valid value of a code name: the first valid value
// in the setting's order whose code name equals `codeName` exactly
// (case-sensitive). Every valid value is cast to T first, so a value of
// another type stops the operation with the cast's exception. No match
// leaves the setting as it was.
#ifndef LEGACYUTILITY_SETSETTINGBYCODESTRING_H
#define LEGACYUTILITY_SETSETTINGBYCODESTRING_H

#include <legacyutility/ASetting.h>
#include <legacyutility/Variant.h>

#include <vector>

namespace classic {

template <class T>
void SetSettingByCodeString(ASetting* setting, AQVString const& codeName)
{
    std::vector<T> candidates;
    for (auto const& entry : setting->GetAllValidValues())
        candidates.push_back(variant_cast<T>(entry.second));
    for (T const& candidate : candidates) {
        if (candidate.GetCodeName().Compare(codeName, 0) == kCFCompareEqualTo) {
            setting->SetValue(ASettingValue(T(candidate)), false, true);
            return;
        }
    }
}

}  // namespace classic

#endif
