// The reading passes of the job-settings parser: the settings and their
// enabled-state companions, their possible values and heuristics, their
// rules, dependencies and container keys; then the completion of the built
// job settings.
#include <printerdb/AJobSettingsParser.h>

#include "JSRuleText.h"

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AAttributeValueDecoder.h>
#include <printerdb/AJSInitFunctionFactory.h>
#include <printerdb/ParseException.h>

#include <jobsettings/EnabledState.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/SettingsEnumerators.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>

using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingConstructor;
using trvutils::ISettingValue;
using trvutils::SettingValueFactory;

namespace {

char const kEnabledStateOf[] = "is-enabled-state-setting-of";
char const kInitFunction[] = "initialization-function";

// The child of that name when the description has it switched on, else null.
AAttribute* AvailableChild(AAttribute* node, char const* name)
{
    AQVString key(name);
    return node->IsNamedChildAvailable(key, true) ? node->GetNamedChildNoThrow(key, true) : nullptr;
}

// For children that are required or already known to be there. Callers test optional ones with
// AvailableChild first.
AQVString ChildString(AAttribute* node, char const* name)
{
    return node->GetNamedChild(AQVString(name), true)->GetValue(true).GetString();
}

// A value node without a Type whose two children are "minimum" and "maximum".
bool IsRange(AAttribute* node)
{
    // Only the typed flag matters here; the attribute's value is dropped.
    bool typed = false;
    node->GetXMLAttribute(AQVString("Type"), &typed, true);
    return !typed && node->GetNumChildren(true) == 2 && node->IsNamedChildAvailable(AQVString("minimum"), true) &&
        node->IsNamedChildAvailable(AQVString("maximum"), true);
}

// Decodes the bound as a value of the setting's own class and throws when that gives no integer,
// so a range cannot silently lose one of its ends.
long long RangeBound(AAttribute* range, char const* name, AQVString const& valueClass, AQVString const& setting)
{
    AAttributeValueDecoder decoder(range->GetNamedChild(AQVString(name), true), 0);
    ASharedObjectPtr<ISettingValue> value(SettingValueFactory::CreateFromDecoder(valueClass, &decoder), false);
    long long bound = 0;
    if (!value || !value->GetIntegerValue(bound))
        throw trvutils::AQVBadParameterException(
            ("The " + std::string(name) + " of a range of the setting " + jsrule::ToStd(setting) + " is not an integer")
                .c_str());
    return bound;
}

struct EnabledStateName {
    trvutils::EnabledState state;
    char const* name;
};

// The order of the rows fixes the ordinals that ReadPossibleValues hands out, from 0 for
// mutable-enabled to 7 for notapplicable-hidden.
EnabledStateName const kEnabledStates[] = {
    {trvutils::kMutableEnabled, "mutable-enabled"},
    {trvutils::kMutableDisabled, "mutable-disabled"},
    {trvutils::kMutableHidden, "mutable-hidden"},
    {trvutils::kLockedEnabled, "locked-enabled"},
    {trvutils::kLockedDisabled, "locked-disabled"},
    {trvutils::kLockedHidden, "locked-hidden"},
    {trvutils::kNotApplicableDisabled, "notapplicable-disabled"},
    {trvutils::kNotApplicableHidden, "notapplicable-hidden"},
};

// Values with a rule at the place of the rule's order, then the values
// without one in name order.
AJobSettingsParser::RuleOrder MakeRuleOrder(AJobSettingsParser::PossibleValueMap& values,
                                            AJSRule AJobSettingsParser::PossibleValue::*rule)
{
    // A rule index of 0 marks a value without a rule. Values a, b and c with the indexes 2, 0 and
    // 1 come out as c, a, b. The order holds iterators into the map, so its entries must not be
    // erased while the order is in use.
    std::vector<std::pair<std::size_t, AJobSettingsParser::PossibleValueMap::iterator>> ruled;
    AJobSettingsParser::RuleOrder order;
    for (auto it = values.begin(); it != values.end(); ++it) {
        std::size_t index = (it->second.*rule).GetIndex();
        if (index != 0)
            ruled.emplace_back(index, it);
    }
    // The stable sort keeps values with equal indexes in the order of the map.
    std::stable_sort(ruled.begin(), ruled.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto const& entry : ruled)
        order.push_back(entry.second);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if ((it->second.*rule).GetIndex() == 0)
            order.push_back(it);
    }
    return order;
}

}  // namespace

// Has to run before the other passes, which add to the job settings and the graph created here.
// The graph stays open for changes until FinishJobSettings closes it, and the nodes remembered
// from an earlier run are forgotten.
void AJobSettingsParser::StartJobSettings()
{
    fJobSettings.Reset(trvutils::IJobSettings::Create(), false);
    if (!fJobSettings)
        throw trvutils::AQVInternalException("Cannot create IJobSettings");
    fGraphConstructor.Reset(fJobSettings->GetGraphConstructor(), false);
    if (!fGraphConstructor)
        throw trvutils::AQVInternalException("Cannot create IJobSettings");
    fGraphConstructor->SetMutable();
    fJobSettingsNode = nullptr;
    fPrinterNode = nullptr;
    fPossibleValuesNodes.clear();
}

// Works in two rounds. The first creates the ordinary settings and sets the enabled-state nodes
// aside; the second attaches those to their parents, so such a node may stand before its parent in
// the description. On return, nodes holds the ordinary settings followed by the enabled-state
// ones, and functions holds the names of the initialization functions.
void AJobSettingsParser::CreateSettings(std::vector<AAttribute*>& nodes, InitFunctionMap& functions)
{
    std::vector<AAttribute*> children;
    GetJobSettingsNode()->GetChildrenByOrder(children);
    // Keyed by the parent's name. A second enabled-state node for the same parent is not kept and
    // so does not reach nodes either.
    std::map<AQVString, AAttribute*> enabledStateNodes;
    for (AAttribute* child : children) {
        if (AvailableChild(child, kEnabledStateOf) != nullptr) {
            enabledStateNodes.emplace(ChildString(child, kEnabledStateOf), child);  // the first node of a parent
            continue;
        }
        AQVString name = child->GetName();
        AQVString userName = ChildString(child, "user-name");
        ASharedObjectPtr<ISetting> setting(ISetting::Create(), false);
        ASharedObjectPtr<ISettingConstructor> constructor(setting ? setting->GetConstructor() : nullptr, false);
        if (!setting || !constructor || name.IsEmpty())
            throw trvutils::AQVBadParameterException("Cannot create setting or empty codeName");
        constructor->SetCodeName(name);
        constructor->SetUserName(userName);
        setting->Retain();
        fGraphConstructor->AddSetting(setting.Get());  // takes the added reference
        nodes.push_back(child);
        if (AvailableChild(child, kInitFunction) != nullptr)
            functions[name] = ChildString(child, kInitFunction);
        setting->GetEnabledStateSetting(true);
    }
    for (auto const& [parentName, node] : enabledStateNodes) {
        // The parent must be among the settings created above; an unknown name stops the parse
        // instead of being passed over.
        ISetting* parent = FindSetting(parentName);
        if (parent == nullptr)
            throw trvutils::AQVNotFoundException(("Invalid parent setting name for the enabled-state setting " +
                                                  jsrule::ToStd(node->GetName()) + " in the XML")
                                                     .c_str());
        nodes.push_back(node);
        if (AvailableChild(node, kInitFunction) != nullptr) {
            ISetting* companion = parent->GetEnabledStateSetting(true);
            // Filed under the companion's own code name, because RunInitFunctions finds the
            // setting again by this key.
            if (companion != nullptr)
                functions[companion->GetCodeName()] = ChildString(node, kInitFunction);
        }
    }
}

// Tests three cases in a fixed order. A setting with an initialization function comes first and
// gets just its node, its flag and its heuristics; then come enabled-state nodes with their
// built-in values; the rest have their values read from the description.
void AJobSettingsParser::ReadPossibleValues(std::vector<AAttribute*> const& nodes, InitFunctionMap const& functions)
{
    // Clears what an earlier run left behind, since CreatePossibleValues skips keys that are
    // already present and old values would win.
    ResetSettingData();
    for (AAttribute* node : nodes) {
        AQVString name = node->GetName();
        if (functions.count(name) != 0) {
            ISetting* setting = FindSetting(name);
            if (setting == nullptr)
                continue;
            SettingData& data = SettingDataFor(setting);
            data.fNode = node;
            // Makes ReadRules pass over this setting, which is left to its function in
            // RunInitFunctions.
            data.fHasInitFunction = true;
            AddHeuristics(setting, node);
        } else if (AvailableChild(node, kEnabledStateOf) != nullptr) {
            ISetting* parent = FindSetting(ChildString(node, kEnabledStateOf));
            ISetting* companion = parent != nullptr ? parent->GetEnabledStateSetting(true) : nullptr;
            if (companion == nullptr)
                continue;
            SettingData& data = SettingDataFor(companion);
            data.fNode = node;
            std::int64_t ordinal = 0;
            for (EnabledStateName const& state : kEnabledStates) {
                // The values of an enabled state come from the table and not from the description.
                // fOrdinal and fValueOrder describe the same order from both sides: the value
                // knows its place, and the place leads back to the name.
                PossibleValue& value = data.fPossibleValues[state.name];
                value.fValue.Reset(SettingValueFactory::CreateEnabledStateValue(state.state), false);
                value.fOrdinal = static_cast<std::uint64_t>(ordinal);
                data.fValueOrder[ordinal++] = state.name;
            }
            // A preset that ReadRulesOf changes to false if it finds a valid-values element.
            data.fSingleValidValue = true;
            AddHeuristics(companion, node);
        } else if (ISetting* setting = FindSetting(name)) {
            ReadPossibleValuesOf(setting, node);
        }
    }
}

// Gathers the value nodes from possible-values or, without that, from matrix-values, and has
// CreatePossibleValues turn them into values. The class name, the initial value and the heuristics
// follow. A setting with neither element ends up with no possible values, which is accepted.
void AJobSettingsParser::ReadPossibleValuesOf(ISetting* setting, AAttribute* node)
{
    SettingData& data = SettingDataFor(setting);
    data.fNode = node;
    AQVString valueClass = ChildString(node, "value-type");
    std::vector<AAttribute*> valueNodes;
    if (AAttribute* possible = AvailableChild(node, "possible-values")) {
        possible->GetChildrenByOrder(valueNodes);
    } else if (AAttribute* matrix = AvailableChild(node, "matrix-values")) {
        data.fIsMatrix = true;
        std::vector<AAttribute*> cells;
        matrix->GetChildren(cells);
        // The same value can occur in many cells, and its first node stands for all of them. Cells
        // with A, B and with B, C give A, B, C, where B comes from the first cell. As the map is
        // sorted, the ordinals of matrix values follow their names and not their place in the
        // description.
        std::map<AQVString, AAttribute*> firstOfName;
        for (AAttribute* cell : cells) {
            std::vector<AAttribute*> children;
            cell->GetChildren(children);
            for (AAttribute* child : children)
                firstOfName.emplace(child->GetName(), child);
        }
        for (auto const& entry : firstOfName)
            valueNodes.push_back(entry.second);
    }
    CreatePossibleValues(setting, data, valueClass, valueNodes);
    // A list without nodes is allowed, but one whose nodes were all left out is an error.
    if (!valueNodes.empty() && data.fPossibleValues.empty())
        throw trvutils::AQVBadParameterException(
            ("The possible values tag for setting " + jsrule::ToStd(node->GetName()) + " contained no valid values!")
                .c_str());
    // ReadRulesOf sets this to true for a setting that has single-valid-value and no valid-values.
    data.fSingleValidValue = false;
    ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
    constructor->SetValueClassName(valueClass);
    if (AAttribute* initial = AvailableChild(node, "initial-value")) {
        AAttributeValueDecoder decoder(initial, 0);
        // Unlike in CreatePossibleValues, an exception while decoding is not caught here and
        // leaves the pass. A null result just leaves the initial value unset.
        ASharedObjectPtr<ISettingValue> value(SettingValueFactory::CreateFromDecoder(valueClass, &decoder), false);
        if (value)
            setting->SetValue(value.Get(), false, true);
    }
    AddHeuristics(setting, node);
}

// Takes the explicit values first and expands ranges afterwards, so that an explicit value wins
// over the same number in a range. With one explicit value of 5 and a range from 4 to 6, the
// explicit value gets ordinal 0, then 4 gets 1 and 6 gets 2.
void AJobSettingsParser::CreatePossibleValues(ISetting* setting, SettingData& data, AQVString const& valueClass,
                                              std::vector<AAttribute*> const& valueNodes)
{
    bool const integerClass = valueClass == SettingValueFactory::GetIntegerClassName();
    std::set<long long> explicitIntegers;
    std::vector<AAttribute*> ranges;
    std::int64_t ordinal = 0;
    for (AAttribute* node : valueNodes) {
        AQVString name = node->GetName();
        if (!node->IsAvailable() || name == AQVString("Default"))
            continue;
        if (IsRange(node)) {
            // Put off until all explicit values are known, wherever the range stands in the list.
            ranges.push_back(node);
            continue;
        }
        ASharedObjectPtr<ISettingValue> value;
        try {
            AAttributeValueDecoder decoder(node, static_cast<std::int32_t>(ordinal));
            value.Reset(SettingValueFactory::CreateFromDecoder(valueClass, &decoder), false);
        } catch (std::exception const&) {
            continue;  // a value that cannot be read is left out
        }
        std::string key = jsrule::ToStd(name);
        // Of several nodes with the same name, the first readable one is kept.
        if (!value || data.fPossibleValues.count(key) != 0)
            continue;
        PossibleValue& entry = data.fPossibleValues[key];
        entry.fValue = value;
        entry.fOrdinal = static_cast<std::uint64_t>(ordinal);
        // The ordinal advances only for accepted values, so skipped nodes leave no gaps in the
        // order.
        data.fValueOrder[ordinal++] = key;
        long long integer = 0;
        // Remembers the number and not the name, because a node may have a name unlike its number.
        // If a node named "draft" holds 3, a range must not add a second 3 under the key "3".
        if (integerClass && value->GetIntegerValue(integer))
            explicitIntegers.insert(integer);
    }
    if (ranges.empty())
        return;
    // Reached only when there is a range; settings of other classes may have explicit values
    // alone.
    if (!integerClass)
        throw trvutils::AQVBadParameterException(
            ("Currently, you can only use range-valued tags in settings whose value type is AIntegerValue. "
             "The setting " +
             jsrule::ToStd(setting->GetCodeName()) + " violates this rule.")
                .c_str());
    for (AAttribute* range : ranges) {
        long long const minimum = RangeBound(range, "minimum", valueClass, setting->GetCodeName());
        long long const maximum = RangeBound(range, "maximum", valueClass, setting->GetCodeName());
        // Both ends belong to the range: 2 to 4 adds "2", "3" and "4". A minimum above the maximum
        // adds nothing.
        for (long long k = minimum; k <= maximum; ++k) {
            std::string key = std::to_string(k);
            // The first test finds numbers that an explicit value already holds, the second finds
            // keys taken by an earlier range or by an explicit node named like the number.
            if (explicitIntegers.count(k) != 0 || data.fPossibleValues.count(key) != 0)
                continue;
            ASharedObjectPtr<ISettingValue> value(SettingValueFactory::CreateInteger(k), false);
            if (!value)
                continue;
            PossibleValue& entry = data.fPossibleValues[key];
            entry.fValue = value;
            entry.fOrdinal = static_cast<std::uint64_t>(ordinal);
            data.fValueOrder[ordinal++] = key;
        }
    }
}

// Hands each available child of the heuristics element on as a dictionary. Four kinds belong to
// the setting and go to its own constructor; set-value heuristics belong to the graph and are
// filed there with the setting's code name.
void AJobSettingsParser::AddHeuristics(ISetting* setting, AAttribute* node)
{
    AAttribute* heuristics = AvailableChild(node, "heuristics");
    if (heuristics == nullptr)
        return;
    ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
    unsigned long const count = heuristics->GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* child = heuristics->GetIndexedChild(i, true);
        if (child == nullptr || !child->IsAvailable())
            continue;
        // The copy belongs to this function and is freed at the end of each round, so the
        // constructors are given a reference and not the ownership.
        std::unique_ptr<trvutils::ADictionary> data(child->CopyToDictionary());
        if (!data)
            continue;
        // The name of the child selects the kind. Any name not listed is taken as a set-value
        // heuristic, so a further kind needs its own branch ahead of the last one.
        std::string kind = jsrule::ToStd(child->GetName());
        if (kind == "GetValue")
            constructor->AddGetValueHeuristic(*data);
        else if (kind == "GetValidValues")
            constructor->AddGetValidValuesHeuristic(*data);
        else if (kind == "GetAllValidValues")
            constructor->AddGetAllValidValuesHeuristic(*data);
        else if (kind == "ReadFromContainer")
            constructor->AddReadFromContainerHeuristic(*data);
        else
            fGraphConstructor->AddSetValueHeuristic(*data, setting->GetCodeName());
    }
}

// Has to follow ReadPossibleValues, because rules are attached only to values that already exist
// and the matrix and function flags are set there.
void AJobSettingsParser::ReadRules(std::vector<AAttribute*> const& nodes)
{
    // The cache is shared by all rules and could otherwise bring entries from an earlier run into
    // this one.
    AJSRule::ClearAttributeCache();
    for (AAttribute* node : nodes) {
        ISetting* setting = FindSetting(node->GetName());
        if (setting == nullptr)
            continue;
        SettingData& data = SettingDataFor(setting);
        // Such a setting takes neither rules nor container keys from the description.
        if (data.fHasInitFunction)
            continue;
        ReadRulesOf(setting, data, node);
        ReadSettingKeys(setting, node);
    }
}

// Finds the settings that this one depends on and enters them into the graph. For a matrix they
// are its axes; for other settings they are those mentioned in the rules for valid and default
// values, which are parsed and attached to the possible values on the way.
void AJobSettingsParser::ReadRulesOf(ISetting* setting, SettingData& data, AAttribute* node)
{
    ParentSet parents;
    if (data.fIsMatrix) {
        AAttribute* matrix = node->GetNamedChild(AQVString("matrix-values"), true);
        std::vector<AQVString> axes = matrix->GetMatrixAxes();
        if (axes.empty())
            throw trvutils::AQVBadParameterException(("The matrix tag at " +
                                                      jsrule::ToStd(matrix->GetPath().GetPath()) +
                                                      " doesn't specify its axes with the Axes attribute")
                                                         .c_str());
        for (AQVString const& axis : axes) {
            // An axis that names no known setting is passed over, whereas a matrix without any
            // axes is an error.
            if (ISetting* parent = FindSetting(axis))
                parents.insert(parent);
        }
    } else {
        AJSRule::RuleMap rules;
        AAttribute* validValues = AvailableChild(node, "valid-values");
        // Looked up only without valid-values, so that element wins when a description has both.
        AAttribute* singleValue = validValues == nullptr ? AvailableChild(node, "single-valid-value") : nullptr;
        if (validValues != nullptr || singleValue != nullptr) {
            // The two elements differ in syntax as well as in meaning: valid-values is parsed as
            // rules for a list of values, single-valid-value as conditional rules.
            data.fSingleValidValue = validValues == nullptr;
            std::string text =
                jsrule::ToStd((validValues != nullptr ? validValues : singleValue)->GetValue(true).GetString());
            try {
                if (validValues != nullptr)
                    AJSRule::ParseValueListRules(text, rules, this, setting);
                else
                    AJSRule::ParseConditionalRules(text, rules, this, setting);
            } catch (ParseException const&) {
                rules.clear();  // a faulty element loses all its rules
            }
            for (auto& [name, rule] : rules) {
                auto value = data.fPossibleValues.find(name);
                // A rule for a name that is not a possible value is dropped without an error.
                if (value != data.fPossibleValues.end())
                    value->second.fValidRule = std::move(rule);
            }
        }
        if (AAttribute* defaultValue = AvailableChild(node, "default-value")) {
            // The map still holds the entries of the valid-value rules, which the loop below could
            // otherwise attach as default rules.
            rules.clear();
            try {
                AJSRule::ParseConditionalRules(jsrule::ToStd(defaultValue->GetValue(true).GetString()), rules, this,
                                               setting);
            } catch (ParseException const&) {
                // Costs the setting its default rules only; the valid-value rules were attached
                // before and stay.
                rules.clear();
            }
            for (auto& [name, rule] : rules) {
                auto value = data.fPossibleValues.find(name);
                if (value != data.fPossibleValues.end())
                    value->second.fDefaultRule = std::move(rule);
            }
        }
        // Both orders are sorted by rule index, so they can be built only after the rules have
        // been attached.
        data.fValidRuleOrder = MakeRuleOrder(data.fPossibleValues, &PossibleValue::fValidRule);
        data.fDefaultRuleOrder = MakeRuleOrder(data.fPossibleValues, &PossibleValue::fDefaultRule);

        // Collects the names from both rules of every possible value. The set makes sure that a
        // setting mentioned in several rules is looked up once.
        std::set<AQVString> names;
        for (auto const& entry : data.fPossibleValues) {
            entry.second.fValidRule.CollectReferencedSettings(names);
            entry.second.fDefaultRule.CollectReferencedSettings(names);
        }
        for (AQVString const& name : names) {
            if (ISetting* parent = FindSetting(name))
                parents.insert(parent);
        }
    }
    // A setting's own name in its rules or axes is the value under test, not
    // a setting it depends on.
    parents.erase(setting);
    data.fParents = parents;
    // The parent comes first: if a rule of B mentions A, the dependency is added as (A, B).
    for (ISetting* parent : parents)
        fGraphConstructor->AddDependency(parent->GetCodeName(), setting->GetCodeName());
}

// Copies optional elements into attributes of the setting. An element that is missing or switched
// off leaves its attribute as it was, which differs from storing 0.
void AJobSettingsParser::ReadSettingKeys(ISetting* setting, AAttribute* node)
{
    if (AAttribute* used = AvailableChild(node, "used-by-application"))
        setting->SetBoolAttribute(AQVString("SettingUsedByApplicationKey"), used->GetValue(true).GetBoolean());
    if (AAttribute* type = AvailableChild(node, "setting-type")) {
        // Any text other than "private" is stored as 0.
        bool const isPrivate = type->GetValue(true).GetString() == AQVString("private");
        setting->SetIntegerAttribute(AQVString("SettingTypeKey"), isPrivate ? 1 : 0);
    }
    if (AAttribute* ui = AvailableChild(node, "UI-type")) {
        std::string text = jsrule::ToStd(ui->GetValue(true).GetString());
        // Text outside these three gives 0, so "range" is stored as 3 and a misspelt "rnage" as 0.
        unsigned long kind = text == "boolean" ? 1 : text == "list" ? 2 : text == "range" ? 3 : 0;
        setting->SetIntegerAttribute(AQVString("SettingUITypeKey"), kind);
    }
    if (AAttribute* access = AvailableChild(node, "ticket-access")) {
        std::string text = jsrule::ToStd(access->GetValue(true).GetString());
        // Reading counts 1 and writing 2, so "read-write" is their sum, 3. Any other text gives 0,
        // which is neither.
        unsigned long mode = text == "read-write" ? 3 : text == "read-only" ? 1 : text == "write-only" ? 2 : 0;
        setting->SetIntegerAttribute(AQVString("SettingContainerAccessKey"), mode);
    }
    if (AAttribute* weight = AvailableChild(node, "ticket-weight"))
        setting->SetIntegerAttribute(AQVString("SettingContainerWeightKey"),
                                     static_cast<unsigned long>(weight->GetValue(true).GetInteger()));
}

// Runs the functions that CreateSettings collected. A key without a setting is passed over, but a
// function name that is not registered makes Create throw and ends the pass.
void AJobSettingsParser::RunInitFunctions(InitFunctionMap const& functions)
{
    for (auto const& [settingName, functionName] : functions) {
        ISetting* setting = FindSetting(settingName);
        if (setting == nullptr)
            continue;
        // Each setting gets a function object of its own, which is released at the end of the
        // round.
        ASharedObjectPtr<IJSInitFunction> function(AJSInitFunctionFactory::Create(functionName), false);
        function->Initialize(setting, fJobSettings.Get(), fPrinterInfo);
    }
}

// Validates the job settings as a whole, then gives a value to each enumerated setting that still
// has none. The choices are tried in order: the default value, the first of all its values, and
// last an empty value of its class.
void AJobSettingsParser::CompleteJobSettings()
{
    if (!fJobSettings->MakeValid(true, false, nullptr))
        throw trvutils::AQVNotFoundException("Cannot validate IJobSettings");
    ASharedObjectPtr<trvutils::ISettingsEnumerator> settings(fJobSettings->CreateSettingsEnumerator(), false);
    // Without an enumerator the loop ends at once and no setting is filled in.
    while (ISetting* setting = settings ? settings->Next() : nullptr) {
        if (setting->GetValue() != nullptr)
            continue;
        ISettingValue* value = setting->GetDefaultValue();
        if (value == nullptr) {
            auto const& all = setting->GetAllValues(true);
            if (!all.values.empty())
                value = all.values.front();
        }
        if (value != nullptr) {
            setting->SetValue(value, false, true);
        } else {
            // Created here and therefore released here, unlike the values above, which are
            // borrowed from the setting.
            ASharedObjectPtr<ISettingValue> empty(SettingValueFactory::Create(setting->GetValueClassName()), false);
            setting->SetValue(empty.Get(), false, true);
        }
    }
}

// Belongs at the end, as the other passes still change the graph that is closed here. fJobSettings
// keeps its own reference, and the added one is for the caller to release.
trvutils::IJobSettings* AJobSettingsParser::FinishJobSettings()
{
    fGraphConstructor->SetImmutable();
    fJobSettings->Retain();
    return fJobSettings.Get();
}
