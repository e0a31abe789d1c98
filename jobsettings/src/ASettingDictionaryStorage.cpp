/*
 * Converts a setting to and from a dictionary. Encode collects the setting's state through its
 * constructor and serializer gateway and keeps the finished dictionary in dictionary_; Decode
 * applies that dictionary, or the one given at construction, to an existing setting. Values are
 * stored as numbered forms, and other settings by code name, so links are looked up again in the
 * job settings. Decode works in a fixed order because later parts use earlier ones, and it treats
 * some entries as required while others fall back to a preset or leave the setting as it was.
 */
#include <jobsettings/ASettingDictionaryStorage.h>

#include "SettingStoredForms.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ACFRef.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFNumber.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingStorage::~ISettingStorage() = default;

namespace {

// These keys are the stored format, shared by Encode and Decode. A changed text makes entries in
// existing dictionaries unreachable.
constexpr char const* kClassNameKey = "SettingValueTypeClassName";
constexpr char const* kUserNameKey = "SettingUserName";
constexpr char const* kCurrentValueKey = "SettingCurrentValue";
constexpr char const* kAllValuesKey = "SettingAllValues";
constexpr char const* kDependenciesKey = "SettingDependencies";
constexpr char const* kValidValuesKey = "SettingValidValues";
constexpr char const* kDefaultValidValuesKey = "SettingDefaultValidValues";
constexpr char const* kEnabledStateFlagKey = "SettingEnabledStateFlag";
constexpr char const* kEnabledSettingKey = "SettingEnabledSetting";
constexpr char const* kMaxValueRefKey = "SettingMaxValueRef";
constexpr char const* kUsedByApplicationKey = "SettingUsedByApplication";
constexpr char const* kTypeKey = "SettingType";
constexpr char const* kUITypeKey = "SettingUIType";
constexpr char const* kTicketAccessKey = "SettingTicketAccess";
constexpr char const* kTicketWeightKey = "SettingTicketWeight";

// The same properties as attributes of the live setting. The names differ from the dictionary
// keys, and the dictionary's "TicketAccess" and "TicketWeight" correspond to "ContainerAccess" and
// "ContainerWeight" here.
constexpr char const* kUsedByApplicationAttribute = "SettingUsedByApplicationKey";
constexpr char const* kTypeAttribute = "SettingTypeKey";
constexpr char const* kUITypeAttribute = "SettingUITypeKey";
constexpr char const* kAccessAttribute = "SettingContainerAccessKey";
constexpr char const* kWeightAttribute = "SettingContainerWeightKey";

// Encode and Decode pick these by index, so the order must stay in step with the heuristic lists
// used at both places.
constexpr char const* kHeuristicKeys[] = {"SettingGetValueHeuristics", "SettingGetValidValuesHeuristics",
                                          "SettingGetAllValidValuesHeuristics",
                                          "SettingReadFromContainerHeuristics"};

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

// Reads through an unsigned long and converts back, so a negative number stored in the attribute
// comes out negative again. The explicit return of the preset covers a failed read that has
// changed the variable.
long IntegerAttribute(ISetting* setting, char const* key, long preset)
{
    unsigned long value = static_cast<unsigned long>(preset);
    if (!setting->GetIntegerAttribute(AQVString(key), value)) {
        return preset;
    }
    return static_cast<long>(value);
}

// An optional integer: `fallback` when missing or unreadable as a number of
// the AQVException family.
template <class T>
T ReadOptional(ADictionary const& dictionary, char const* key, T fallback)
{
    try {
        T value{};
        dictionary.GetData(AQVString(key), &value);
        return value;
    } catch (AQVException const&) {
        return fallback;
    }
}

// Hands the items to `add` in stored order. With a bad item at index 2, items 0 and 1 are already
// added and item 3 is never reached; an AQVException from `add` itself ends the list the same way,
// while other exceptions leave Decode.
template <class Add>
void DecodeHeuristics(ADictionary const& dictionary, char const* key, Add add)
{
    try {
        AArray array;
        dictionary.GetData(AQVString(key), &array);
        for (unsigned long long i = 0; i < array.GetCount(); ++i) {
            add(stored::DictionaryItem(array.GetValue(i)));
        }
    } catch (AQVException const&) {
        // The list stops here; the heuristics already added stay.
    }
}

}  // namespace

ASettingDictionaryStorage::ASettingDictionaryStorage() = default;

ASettingDictionaryStorage::ASettingDictionaryStorage(ADictionary const& dictionary) : dictionary_(dictionary) {}

ASettingDictionaryStorage::~ASettingDictionaryStorage() = default;

// Needs a setting that belongs to job settings, else raises AQVNotReadyException. With no gateway
// or no constructor it returns quietly and dictionary_ keeps its former content.
void ASettingDictionaryStorage::Encode(ISetting* setting)
{
    if (setting == nullptr || setting->GetJobSettings() == nullptr) {
        throw AQVNotReadyException();
    }
    ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
    ASharedObjectPtr<ISettingSerializerGateway> gateway(setting->GetSerializerGateway(), false);
    if (!gateway || !constructor) {
        return;
    }
    // Everything is built in a local dictionary and assigned at the very end, so an exception
    // midway leaves the previous dictionary_ in place.
    ADictionary out;
    out.Create();

    AQVString className = setting->GetValueClassName();
    // Decode needs the class name to recreate the values, so a setting that does not state one
    // takes it from its default value.
    if (className.GetLength() == 0) {
        ISettingValue* defaultValue = setting->GetDefaultValue();
        if (defaultValue == nullptr) {
            // Nothing names the class of the values: such a setting cannot be rebuilt.
            throw AQVNotReadyException();
        }
        className = defaultValue->GetClassName();
    }
    out.SetData(AQVString(kClassNameKey), className);
    out.SetData(AQVString(kUserNameKey), setting->GetUserName());
    {
        ACFRef<CFTypeRef> current = stored::ValueForm(setting->GetValue());
        out.SetDataAsCFType(AQVString(kCurrentValueKey), current.Get());
    }

    SettingValueTable const table = gateway->GetAllValuesMap();
    AArray values(table.size());
    for (auto const& [ref, value] : table) {
        // Each value is stored as a pair of ref and form. The ref must travel along because rules
        // and default picks name values by ref, not by position.
        AArray entry(2);
        ACFRef<CFNumberRef> number = stored::Number(static_cast<long long>(ref));
        ACFRef<CFTypeRef> form = stored::ValueForm(value.Get());
        entry.Append(number.Get());
        entry.Append(form.Get());
        values.Append(entry.Get());
    }
    out.SetData(AQVString(kAllValuesKey), values);

    AArray dependencies;
    for (ISetting* dependency : setting->GetDependencies()) {
        AQVString name = dependency->GetCodeName();
        dependencies.Append(name.GetCFString());
    }
    out.SetData(AQVString(kDependenciesKey), dependencies);

    AArray rules;
    // A rule becomes a pair: the encoded combinations under which it holds, then the valid refs
    // with their default.
    for (ValidValuesRule const& rule : gateway->GetValidValuesRules()) {
        AArray map;
        rule.first.Encode(map);
        AArray pick = stored::PickToArray(rule.second);
        AArray entry(2);
        entry.Append(map.Get());
        entry.Append(pick.Get());
        rules.Append(entry.Get());
    }
    out.SetData(AQVString(kValidValuesKey), rules);
    out.SetData(AQVString(kDefaultValidValuesKey), stored::PickToArray(gateway->GetDefaultValidValueRefs()));

    bool const isEnabledState = setting->IsEnabledStateSetting();
    out.SetData(AQVString(kEnabledStateFlagKey), isEnabledState);
    // Only a setting that is not itself an enabled-state setting can carry this link. The key is
    // left out when there is none, which Decode accepts.
    if (!isEnabledState) {
        ISetting* enabled = setting->GetEnabledStateSetting(true);
        if (enabled != nullptr) {
            out.SetData(AQVString(kEnabledSettingKey), enabled->GetCodeName());
        }
    }
    out.SetData(AQVString(kMaxValueRefKey), static_cast<long long>(constructor->GetMaxValueRef()));

    bool used = false;
    if (!setting->GetBoolAttribute(AQVString(kUsedByApplicationAttribute), used)) {
        used = false;
    }
    out.SetData(AQVString(kUsedByApplicationKey), used);
    // The last arguments are the presets for attributes the setting lacks: 0 for both types, 3 for
    // access and 20 for weight.
    out.SetData(AQVString(kTypeKey), static_cast<int>(IntegerAttribute(setting, kTypeAttribute, 0)));
    out.SetData(AQVString(kUITypeKey), static_cast<int>(IntegerAttribute(setting, kUITypeAttribute, 0)));
    out.SetData(AQVString(kTicketAccessKey), static_cast<int>(IntegerAttribute(setting, kAccessAttribute, 3)));
    out.SetData(AQVString(kTicketWeightKey), static_cast<int>(IntegerAttribute(setting, kWeightAttribute, 20)));

    out.SetData(AQVString(kHeuristicKeys[0]), HeuristicArray(gateway->GetGetValueHeuristics()));
    out.SetData(AQVString(kHeuristicKeys[1]), HeuristicArray(gateway->GetGetValidValuesHeuristics()));
    out.SetData(AQVString(kHeuristicKeys[2]), HeuristicArray(gateway->GetGetAllValidValuesHeuristics()));
    out.SetData(AQVString(kHeuristicKeys[3]), HeuristicArray(gateway->GetReadFromContainerHeuristics()));

    dictionary_ = out;
}

// Applies the dictionary step by step without undoing anything: if a required entry raises an
// exception, the parts already set stay changed. Needs a setting within job settings, and a
// storage that was given a dictionary or has encoded one; an absent dictionary raises
// AQVBadParameterException.
void ASettingDictionaryStorage::Decode(ISetting* setting)
{
    if (setting == nullptr || setting->GetJobSettings() == nullptr) {
        throw AQVNotReadyException();
    }
    ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
    ASharedObjectPtr<ISettingSerializerGateway> gateway(setting->GetSerializerGateway(), false);
    if (!gateway || !constructor) {
        return;
    }
    ADictionary const& in = dictionary_;
    if (in.Get() == nullptr) {
        throw AQVBadParameterException();
    }

    // Comes first because the class name decides which class the values below, and the current
    // value at the end, are created with.
    try {
        constructor->SetValueClassName(stored::StringItem(stored::Lookup(in, kClassNameKey)));
    } catch (...) {
        // The class name stays as it was.
    }
    try {
        constructor->SetUserName(stored::StringItem(stored::Lookup(in, kUserNameKey)));
    } catch (...) {
        // Unlike the class name, an unreadable user name is replaced, not kept.
        constructor->SetUserName(AQVString("unknown setting"));
    }

    // Required group.
    {
        // Asked of the setting and not of the dictionary, so a name kept after a failed read still
        // serves to create the values.
        AQVString const className = setting->GetValueClassName();
        AArray values(stored::ArrayItem(stored::Lookup(in, kAllValuesKey)));
        SettingValueTable table;
        for (unsigned long long i = 0; i < values.GetCount(); ++i) {
            AArray entry(stored::ArrayItem(values.GetValue(i)));
            unsigned int const ref = stored::RefItem(entry.GetValue(0));
            ASharedObjectPtr<ISettingValue> value(
                SettingValueFactory::CreateFromCFRepresentation(className, entry.GetValue(1)), false);
            table.emplace(ref, std::move(value));  // the first entry of a ref wins
        }
        // Handed over only once the whole table is read; a malformed entry leaves the former table
        // in force.
        gateway->SetAllValuesMap(table);

        AArray dependencies(stored::ArrayItem(stored::Lookup(in, kDependenciesKey)));
        for (unsigned long long i = 0; i < dependencies.GetCount(); ++i) {
            // Dependencies must be added before the rules are read, because Init turns them into
            // the levels that each rule's tree is decoded against.
            gateway->AddDependency(stored::StringItem(dependencies.GetValue(i)));
        }

        AArray rulesArray(stored::ArrayItem(stored::Lookup(in, kValidValuesKey)));
        std::vector<ValidValuesRule> rules;
        for (unsigned long long i = 0; i < rulesArray.GetCount(); ++i) {
            AArray entry(stored::ArrayItem(rulesArray.GetValue(i)));
            ValidValuesRule rule;
            rule.first.Init(setting);
            rule.first.Decode(AArray(stored::ArrayItem(entry.GetValue(0))));
            rule.second = stored::PickFromItem(entry.GetValue(1));
            rules.push_back(std::move(rule));
        }
        // The rules are replaced as a whole, after the last one has decoded.
        gateway->SetValidValuesRules(rules);
    }

    bool flag = false;
    // Read outside any try block, like the maximum ref below, so an exception here ends Decode
    // with values, dependencies and rules already applied.
    in.GetData(AQVString(kEnabledStateFlagKey), &flag);
    constructor->SetIsEnabledStateSetting(flag);
    if (!flag) {
        try {
            AQVString name = stored::StringItem(stored::Lookup(in, kEnabledSettingKey));
            if (name.GetLength() != 0) {
                // The link forms only if the other setting is already in the job settings.
                // Otherwise it stays as it was, without an error, so the order in which settings
                // are decoded matters.
                ISetting* enabled = setting->GetJobSettings()->SettingFromCodeName(name);
                if (enabled != nullptr) {
                    constructor->SetEnabledStateSetting(enabled);
                }
            }
        } catch (...) {
            // The link stays as it was.
        }
    }

    unsigned int maxRef = 0;
    in.GetData(AQVString(kMaxValueRefKey), &maxRef);
    gateway->SetMaxValueRef(maxRef);

    setting->SetBoolAttribute(AQVString(kUsedByApplicationAttribute),
                              ReadOptional<bool>(in, kUsedByApplicationKey, false));
    // A number outside 0 to `bound` becomes 0. Negative ones are caught by the unsigned
    // comparison: with bound 1, -1 turns into 4294967295 and gives 0, 2 gives 0 as well, and 1
    // stays 1.
    auto bounded = [](int value, unsigned int bound) {
        return static_cast<unsigned int>(value) > bound ? 0u : static_cast<unsigned int>(value);
    };
    setting->SetIntegerAttribute(AQVString(kTypeAttribute), bounded(ReadOptional<int>(in, kTypeKey, 0), 1));
    setting->SetIntegerAttribute(AQVString(kUITypeAttribute), bounded(ReadOptional<int>(in, kUITypeKey, 0), 3));
    // Relies on the flag set above: when the entries are missing, an enabled-state setting gets
    // access 0 and weight 0, another setting 3 and 20.
    bool const isEnabledState = setting->IsEnabledStateSetting();
    // The step through long extends the sign, so a stored -1 is again -1 when Encode reads the
    // attribute back. No bound is applied here.
    setting->SetIntegerAttribute(AQVString(kAccessAttribute),
                                 static_cast<unsigned long>(static_cast<long>(
                                     ReadOptional<int>(in, kTicketAccessKey, isEnabledState ? 0 : 3))));
    setting->SetIntegerAttribute(AQVString(kWeightAttribute),
                                 ReadOptional<unsigned int>(in, kTicketWeightKey, isEnabledState ? 0u : 20u));

    // The heuristic lists are independent of each other: one that stops early at a bad item does
    // not keep the next from being read.
    DecodeHeuristics(in, kHeuristicKeys[0], [&](ADictionary const& d) { constructor->AddGetValueHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[1],
                     [&](ADictionary const& d) { constructor->AddGetValidValuesHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[2],
                     [&](ADictionary const& d) { constructor->AddGetAllValidValuesHeuristic(d); });
    DecodeHeuristics(in, kHeuristicKeys[3],
                     [&](ADictionary const& d) { constructor->AddReadFromContainerHeuristic(d); });

    try {
        gateway->SetDefaultValidValueRefs(stored::PickFromItem(stored::Lookup(in, kDefaultValidValuesKey)));
    } catch (...) {
        // The default refs stay as they were.
    }

    // The current value comes last, after the class name, value table and rules are in place. Only
    // the AQVException family is absorbed here; other exceptions reach the caller.
    try {
        ASharedObjectPtr<ISettingValue> current(
            SettingValueFactory::CreateFromCFRepresentation(setting->GetValueClassName(),
                                                            stored::Lookup(in, kCurrentValueKey)),
            false);
        setting->SetValue(current.Get(), false, false);
    } catch (AQVException const&) {
        // The setting keeps its current value.
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
