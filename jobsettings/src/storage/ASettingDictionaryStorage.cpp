/*
 * Converts one setting to a dictionary and back, covering its values, rules, dependencies,
 * attributes and heuristics. Encode reads through the setting's constructor and gateway objects
 * and publishes the dictionary only when it is complete. Decode applies the parts in a fixed
 * order: the class name first, because values are created from it, and the current value last. Its
 * value table, dependencies and rules are required, so their errors reach the caller, while most
 * other parts fall back to a preset or stay unchanged. Dependencies are stored by code name, so
 * the settings they name must already exist in the job settings before Decode runs.
 */
#include <jobsettings/ASettingDictionaryStorage.h>

#include "storage/SettingStoredForms.h"
#include "values/ValueText.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingStorage::~ISettingStorage() = default;

namespace {

// These are the keys inside the stored dictionary. Encode and Decode share them, so a changed text
// cuts off that part of existing files.
value_text::FixedKey const kClassNameKey("SettingValueTypeClassName");
value_text::FixedKey const kUserNameKey("SettingUserName");
value_text::FixedKey const kCurrentValueKey("SettingCurrentValue");
value_text::FixedKey const kAllValuesKey("SettingAllValues");
value_text::FixedKey const kDependenciesKey("SettingDependencies");
value_text::FixedKey const kValidValuesKey("SettingValidValues");
value_text::FixedKey const kDefaultValidValuesKey("SettingDefaultValidValues");
value_text::FixedKey const kEnabledStateFlagKey("SettingEnabledStateFlag");
value_text::FixedKey const kEnabledSettingKey("SettingEnabledSetting");
value_text::FixedKey const kMaxValueRefKey("SettingMaxValueRef");
value_text::FixedKey const kStoredUsedByApplicationKey("SettingUsedByApplication");
value_text::FixedKey const kStoredTypeKey("SettingType");
value_text::FixedKey const kStoredUITypeKey("SettingUIType");
value_text::FixedKey const kTicketAccessKey("SettingTicketAccess");
value_text::FixedKey const kTicketWeightKey("SettingTicketWeight");

// These name attributes on the live setting, not entries in the file. The stored counterparts
// above have different texts, so the two sets must not be swapped.
value_text::FixedKey const kUsedByApplicationAttribute("SettingUsedByApplicationKey");
value_text::FixedKey const kTypeAttribute("SettingTypeKey");
value_text::FixedKey const kUITypeAttribute("SettingUITypeKey");
value_text::FixedKey const kAccessAttribute("SettingContainerAccessKey");
value_text::FixedKey const kWeightAttribute("SettingContainerWeightKey");

// The position carries the meaning: value, valid values, all valid values, read from container.
// Encode and Decode both index this array by number, so reordering it would send heuristics to the
// wrong place.
value_text::FixedKey const kHeuristicKeys[] = {value_text::FixedKey("SettingGetValueHeuristics"),
                                               value_text::FixedKey("SettingGetValidValuesHeuristics"),
                                               value_text::FixedKey("SettingGetAllValidValuesHeuristics"),
                                               value_text::FixedKey("SettingReadFromContainerHeuristics")};

template <class H>
AArray HeuristicArray(std::vector<ASharedObjectPtr<H>> const& heuristics)
{
    AArray array(heuristics.size());
    for (auto const& heuristic : heuristics) {
        ADictionary data = heuristic->ToDictionary();
        array.Append(data.Get());
    }
    return array;
}

long IntegerAttribute(ISetting* setting, AQVString const& key, long preset)
{
    // The attribute call works on unsigned long, so the preset and the result are cast on the way
    // in and out. A negative number survives this: -1 becomes the largest unsigned long and is -1
    // again after the cast back. When the call reports no attribute, the preset is returned
    // whatever the call left in the variable.
    unsigned long value = static_cast<unsigned long>(preset);
    if (!setting->GetIntegerAttribute(key, value)) {
        return preset;
    }
    return static_cast<long>(value);
}

// An optional integer: `fallback` when missing or unreadable as a number of
// the AQVException family.
template <class T>
T ReadOptional(ADictionary const& dictionary, AQVString const& key, T fallback)
{
    try {
        T value{};
        dictionary.GetData(key, &value);
        return value;
    } catch (AQVException const&) {
        return fallback;
    }
}

// A stored setting that cannot be taken as it is.
[[noreturn]] void Refuse(ISetting* setting, std::string const& fault, int line)
{
    // Names the setting in the message so a bad file can be traced to one entry. The line comes
    // from the caller, so the exception points to the check that failed and not to this helper.
    std::string const message =
        "The job-settings cache file's setting \"" + UTF8Text(setting->GetCodeName()) + "\" " + fault;
    throw AQVBadParameterException(message.c_str(), line, __FILE__);
}

template <class Add>
void DecodeHeuristics(ADictionary const& dictionary, AQVString const& key, Add add)
{
    try {
        AArray array;
        dictionary.GetData(key, &array);
        // Entries are added as they are read, so a bad one does not undo earlier ones. With three
        // entries and a second that is no dictionary, the first is added and the third is never
        // looked at. Exceptions outside the AQVException family still reach the caller.
        for (unsigned long long i = 0; i < array.GetCount(); ++i) {
            add(stored::DictionaryItem(array.GetValue(i)));
        }
    } catch (AQVException const&) {
        // The list stops here; the heuristics already added stay.
    }
}

// What a setting is stored and restored through; either may be empty.
struct StoredParts {
    ASharedObjectPtr<ISettingConstructor> constructor;
    ASharedObjectPtr<ISettingSerializerGateway> gateway;
};

// Raises AQVNotReadyException for a setting outside any job settings.
StoredParts StoredPartsOf(ISetting* setting)
{
    // Decode later uses GetJobSettings() without another null test to resolve names, so this check
    // has to stay ahead of it.
    if (setting == nullptr || setting->GetJobSettings() == nullptr) {
        throw AQVNotReadyException();
    }
    return {ASharedObjectPtr<ISettingConstructor>(setting->GetConstructor(), false),
            ASharedObjectPtr<ISettingSerializerGateway>(setting->GetSerializerGateway(), false)};
}

}  // namespace

ASettingDictionaryStorage::ASettingDictionaryStorage() = default;

ASettingDictionaryStorage::ASettingDictionaryStorage(ADictionary const& dictionary) : dictionary_(dictionary) {}

ASettingDictionaryStorage::~ASettingDictionaryStorage() = default;

void ASettingDictionaryStorage::Encode(ISetting* setting)
{
    StoredParts const parts = StoredPartsOf(setting);
    // A setting lacking either helper is skipped without an error, and the dictionary keeps
    // whatever it held before.
    if (!parts.gateway || !parts.constructor) {
        return;
    }
    // Everything is gathered in a local dictionary and assigned to the member on the last line, so
    // an exception on the way leaves the earlier contents in place.
    ADictionary out;
    out.Create();

    AQVString className = setting->GetValueClassName();
    // When the setting names no value class itself, the class of its default value stands in.
    // Decode needs this name to create the values again.
    if (className.GetLength() == 0) {
        ISettingValue* defaultValue = setting->GetDefaultValue();
        if (defaultValue == nullptr) {
            // Nothing names the class of the values: such a setting cannot be rebuilt.
            throw AQVNotReadyException();
        }
        className = defaultValue->GetClassName();
    }
    out.SetData(kClassNameKey.Get(), className);
    out.SetData(kUserNameKey.Get(), setting->GetUserName());
    {
        TRVCFOwner<CFTypeRef> current = stored::ValueForm(setting->GetValue());
        out.SetDataAsCFType(kCurrentValueKey.Get(), current.get());
    }

    // Each value is stored as a pair of ref and form, so refs 1 and 4 give [[1, form], [4, form]].
    // Gaps between refs survive, which matters because rules and default picks point to values by
    // ref.
    SettingValueTable const table = parts.gateway->GetAllValuesMap();
    AArray values(table.size());
    for (auto const& [ref, value] : table) {
        AArray entry(2);
        // The ref is widened to long long so that one above 2147483647 does not turn negative in a
        // signed 32-bit number.
        TRVCFOwner<CFNumberRef> number = stored::Number(static_cast<long long>(ref));
        TRVCFOwner<CFTypeRef> form = stored::ValueForm(value.Get());
        entry.Append(number.get());
        entry.Append(form.get());
        values.Append(entry.Get());
    }
    out.SetData(kAllValuesKey.Get(), values);

    AArray dependencies;
    // Only the code names are written, as pointers mean nothing in a later run. Decode looks each
    // name up again.
    for (ISetting* dependency : setting->GetDependencies()) {
        AQVString name = dependency->GetCodeName();
        dependencies.Append(name.GetCFString());
    }
    out.SetData(kDependenciesKey.Get(), dependencies);

    AArray rules;
    // Each rule becomes a two-item array with the encoded map first and the pick second, and
    // Decode reads them by these positions. The rules keep their order.
    for (ValidValuesRule const& rule : parts.gateway->GetValidValuesRules()) {
        AArray map;
        rule.first.Encode(map);
        AArray pick = stored::PickToArray(rule.second);
        AArray entry(2);
        entry.Append(map.Get());
        entry.Append(pick.Get());
        rules.Append(entry.Get());
    }
    out.SetData(kValidValuesKey.Get(), rules);
    out.SetData(kDefaultValidValuesKey.Get(), stored::PickToArray(parts.gateway->GetDefaultValidValueRefs()));

    bool const isEnabledState = setting->IsEnabledStateSetting();
    out.SetData(kEnabledStateFlagKey.Get(), isEnabledState);
    // A setting that is itself an enabled-state setting gets no link to another one. For the rest,
    // the link's key is left out when there is none, which Decode accepts.
    if (!isEnabledState) {
        ISetting* enabled = setting->GetEnabledStateSetting(true);
        if (enabled != nullptr) {
            out.SetData(kEnabledSettingKey.Get(), enabled->GetCodeName());
        }
    }
    out.SetData(kMaxValueRefKey.Get(), static_cast<long long>(parts.constructor->GetMaxValueRef()));

    bool used = false;
    // The value is reset after a failed read, so the result does not depend on what the call may
    // have left in it.
    if (!setting->GetBoolAttribute(kUsedByApplicationAttribute.Get(), used)) {
        used = false;
    }
    out.SetData(kStoredUsedByApplicationKey.Get(), used);
    // The last argument is the number stored when the attribute is missing: 0 for both types, 3
    // for access and 20 for weight. Decode uses the same presets for settings that are not
    // enabled-state settings.
    out.SetData(kStoredTypeKey.Get(), static_cast<int>(IntegerAttribute(setting, kTypeAttribute, 0)));
    out.SetData(kStoredUITypeKey.Get(), static_cast<int>(IntegerAttribute(setting, kUITypeAttribute, 0)));
    out.SetData(kTicketAccessKey.Get(), static_cast<int>(IntegerAttribute(setting, kAccessAttribute, 3)));
    out.SetData(kTicketWeightKey.Get(), static_cast<int>(IntegerAttribute(setting, kWeightAttribute, 20)));

    out.SetData(kHeuristicKeys[0].Get(), HeuristicArray(parts.gateway->GetGetValueHeuristics()));
    out.SetData(kHeuristicKeys[1].Get(), HeuristicArray(parts.gateway->GetGetValidValuesHeuristics()));
    out.SetData(kHeuristicKeys[2].Get(), HeuristicArray(parts.gateway->GetGetAllValidValuesHeuristics()));
    out.SetData(kHeuristicKeys[3].Get(), HeuristicArray(parts.gateway->GetReadFromContainerHeuristics()));

    dictionary_ = out;
}

void ASettingDictionaryStorage::Decode(ISetting* setting)
{
    StoredParts const parts = StoredPartsOf(setting);
    if (!parts.gateway || !parts.constructor) {
        return;
    }
    ADictionary const& in = dictionary_;
    if (in.Get() == nullptr) {
        throw AQVBadParameterException();
    }

    // This must come before the value table, since the values below are created from the class
    // name read back from the setting. A missing or malformed name is tolerated, and the setting's
    // existing class name is then used.
    try {
        parts.constructor->SetValueClassName(stored::StringItem(stored::Lookup(in, kClassNameKey)));
    } catch (...) {
        // The class name stays as it was.
    }
    try {
        parts.constructor->SetUserName(stored::StringItem(stored::Lookup(in, kUserNameKey)));
    } catch (...) {
        // The user name is not essential for rebuilding, so a missing one is replaced by a fixed
        // text and decoding goes on.
        parts.constructor->SetUserName(AQVString("unknown setting"));
    }

    // Required group.
    unsigned int maxRef = 0;
    {
        // From here to the end of the block nothing is caught, so a malformed table, dependency or
        // rule ends the decode with an exception.
        AQVString const className = setting->GetValueClassName();
        stored::ItemList const values(stored::Lookup(in, kAllValuesKey));
        SettingValueTable table;
        for (unsigned long long i = 0; i < values.GetCount(); ++i) {
            stored::ItemList const entry(values.GetValue(i));
            unsigned int const ref = stored::RefItem(entry.GetValue(0));
            // Ref 0 is reserved for "no value", so an entry under it could not be told apart from
            // an empty choice.
            if (ref == 0) {
                Refuse(setting, "has a value under ref 0, which stands for no value", __LINE__);
            }
            ASharedObjectPtr<ISettingValue> value(
                SettingValueFactory::CreateFromCFRepresentation(className, entry.GetValue(1)), false);
            table.emplace(ref, std::move(value));  // the first entry of a ref wins
        }
        // Refs given from here on must not meet one of the table's.
        maxRef = stored::RefItem(stored::Lookup(in, kMaxValueRefKey));
        // The table is ordered by ref, so its last entry holds the highest one. With refs 1, 2 and
        // 5, a stored maximum of 4 is refused and 5 is accepted. The empty test is needed because
        // rbegin() of an empty table must not be dereferenced.
        if (!table.empty() && table.rbegin()->first > maxRef) {
            Refuse(setting, "has value refs above its SettingMaxValueRef", __LINE__);
        }
        // The table is handed over only after every entry and the maximum have been checked, so a
        // refused table does not replace the setting's values.
        parts.gateway->SetAllValuesMap(table);

        stored::ItemList const dependencies(stored::Lookup(in, kDependenciesKey));
        for (unsigned long long i = 0; i < dependencies.GetCount(); ++i) {
            AQVString const name = stored::StringItem(dependencies.GetValue(i));
            // The lookup works because LoadBody creates every stored setting before it decodes the
            // first, so the order in the file does not matter. An unknown name is refused here,
            // while an unknown enabled-state setting further down is merely passed over.
            if (setting->GetJobSettings()->SettingFromCodeName(name) == nullptr) {
                Refuse(setting, "depends on \"" + UTF8Text(name) + "\", a setting that the file does not hold",
                       __LINE__);
            }
            parts.gateway->AddDependency(name);
        }

        stored::ItemList const rulesArray(stored::Lookup(in, kValidValuesKey));
        std::vector<ValidValuesRule> rules;
        for (unsigned long long i = 0; i < rulesArray.GetCount(); ++i) {
            stored::ItemList const entry(rulesArray.GetValue(i));
            ValidValuesRule rule;
            // The map is bound to its setting before the stored form is decoded into it.
            rule.first.Init(setting);
            rule.first.Decode(AArray(stored::ArrayItem(entry.GetValue(0))));
            rule.second = stored::PickFromItem(entry.GetValue(1));
            rules.push_back(std::move(rule));
        }
        // The rules are replaced as one set, after the last of them has been decoded.
        parts.gateway->SetValidValuesRules(rules);
    }

    bool flag = false;
    // Read without a fallback, unlike the optional attributes below. It is applied at once because
    // the presets for access and weight ask the setting for this state.
    in.GetData(kEnabledStateFlagKey.Get(), &flag);
    parts.constructor->SetIsEnabledStateSetting(flag);
    if (!flag) {
        try {
            AQVString name = stored::StringItem(stored::Lookup(in, kEnabledSettingKey));
            // An empty or unknown name leaves the link alone and does not stop the decode.
            if (name.GetLength() != 0) {
                ISetting* enabled = setting->GetJobSettings()->SettingFromCodeName(name);
                if (enabled != nullptr) {
                    parts.constructor->SetEnabledStateSetting(enabled);
                }
            }
        } catch (...) {
            // The link stays as it was.
        }
    }

    // Uses the number checked against the table above, so it is at least as high as every ref
    // stored there.
    parts.gateway->SetMaxValueRef(maxRef);

    setting->SetBoolAttribute(kUsedByApplicationAttribute.Get(),
                              ReadOptional<bool>(in, kStoredUsedByApplicationKey, false));
    // Out-of-range numbers become 0 and are not cut to the bound: with bound 1, 1 stays 1 and 2
    // gives 0. The cast also catches negatives, since -1 turns into 4294967295 and is above either
    // bound used here.
    auto bounded = [](int value, unsigned int bound) {
        return static_cast<unsigned int>(value) > bound ? 0u : static_cast<unsigned int>(value);
    };
    setting->SetIntegerAttribute(kTypeAttribute.Get(), bounded(ReadOptional<int>(in, kStoredTypeKey, 0), 1));
    setting->SetIntegerAttribute(kUITypeAttribute.Get(), bounded(ReadOptional<int>(in, kStoredUITypeKey, 0), 3));
    bool const isEnabledState = setting->IsEnabledStateSetting();
    // The cast goes through long so that a negative number keeps its sign bits, matching the cast
    // back in IntegerAttribute when the setting is encoded again. When the entry is missing, an
    // enabled-state setting gets 0 and others get 3.
    setting->SetIntegerAttribute(
        kAccessAttribute.Get(),
        static_cast<unsigned long>(static_cast<long>(ReadOptional<int>(in, kTicketAccessKey, isEnabledState ? 0 : 3))));
    setting->SetIntegerAttribute(kWeightAttribute.Get(),
                                 ReadOptional<unsigned int>(in, kTicketWeightKey, isEnabledState ? 0u : 20u));

    // The four lists are independent: a bad entry ends only its own list, and the next one is
    // still read.
    DecodeHeuristics(in, kHeuristicKeys[0], [&](ADictionary const& d) { parts.constructor->AddGetValueHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[1],
                     [&](ADictionary const& d) { parts.constructor->AddGetValidValuesHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[2],
                     [&](ADictionary const& d) { parts.constructor->AddGetAllValidValuesHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[3],
                     [&](ADictionary const& d) { parts.constructor->AddReadFromContainerHeuristic(d); });

    try {
        // The pick is decoded before the gateway is called, so an unreadable entry changes
        // nothing.
        parts.gateway->SetDefaultValidValueRefs(stored::PickFromItem(stored::Lookup(in, kDefaultValidValuesKey)));
    } catch (...) {
        // The default refs stay as they were.
    }

    try {
        // The current value is restored last, when the table, rules and attributes are already in
        // place. It is built from the class name the setting now has, like the table's values.
        // Only the AQVException family is tolerated here, while the default refs above ignore
        // every exception.
        ASharedObjectPtr<ISettingValue> current(SettingValueFactory::CreateFromCFRepresentation(
                                                    setting->GetValueClassName(), stored::Lookup(in, kCurrentValueKey)),
                                                false);
        setting->SetValue(current.Get(), false, false);
    } catch (AQVException const&) {
        // The setting keeps its current value.
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
