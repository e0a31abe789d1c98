// Makes a setting take the valid value of a name: the first valid value in
// reference order whose name equals `name` exactly. Every valid value is cast
// to T before any name is compared, so a value of another type stops the
// operation (the cast's exception) even where a later name would match. No
// match leaves the setting as it was.
#ifndef LEGACYUTILITY_SETSETTINGVALUEBYNAME_H
#define LEGACYUTILITY_SETSETTINGVALUEBYNAME_H

#include <legacyutility/ASetting.h>
#include <legacyutility/Variant.h>

#include <vector>

namespace classic {

template <class T>
void SetSettingValueByName(ASetting* setting, AQVString name)
{
    std::map<std::uint32_t, ASettingValue> valid = setting->GetAllValidValues();
    std::vector<T> candidates;
    candidates.reserve(valid.size());
    for (auto const& entry : valid)
        candidates.push_back(variant_cast<T>(entry.second));
    valid.clear();
    for (T const& candidate : candidates) {
        if (candidate.GetName().Compare(name, 0) != kCFCompareEqualTo)
            continue;
        ASettingValue const value{T(candidate)};
        setting->SetValue(value, false, true);
        return;
    }
}

}  // namespace classic

#endif
