// The value lists of the job-settings parser: for every setting, its valid
// values and default under each combination of its parents' values (from
// its rules, or from the cells of its matrix), handed to the setting as the
// most frequent result plus one case per combination that differs.
#include <printerdb/AJobSettingsParser.h>

#include "JSRuleText.h"

#include <printerdb/AAttribute.h>
#include <printerdb/ParseException.h>
#include <printerdb/multi_vector.h>

#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/SettingsEnumerators.h>

#include <trvutils/AQVException.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingValue;

// A matrix takes precedence over rules. A setting with an init function and no matrix is passed
// over here, because CreateJobSettings runs the init functions right after this pass. A setting
// without a record gets a fresh one from SettingDataFor.
void AJobSettingsParser::BuildValueLists()
{
    ASharedObjectPtr<trvutils::ISettingsEnumerator> settings(fJobSettings->CreateSettingsEnumerator(), false);
    while (ISetting* setting = settings ? settings->Next() : nullptr) {
        SettingData const& data = SettingDataFor(setting);
        if (data.fIsMatrix)
            BuildMatrixValueLists(setting, data);
        else if (!data.fHasInitFunction)
            BuildRuleValueLists(setting, data);
    }
}

// Works in two passes over the possible values: the valid rules, in their own order, pick the
// names, then the default rules, in theirs, pick one of those names. Example: the valid rules hold
// for B and C but not A, and C's default rule holds first, giving names {B, C} with default C.
// With fSingleValidValue set, the first pass stops at B, the default rules are not asked, and B is
// the default.
AJobSettingsParser::ValidValueSet AJobSettingsParser::Evaluate(ISetting* setting, SettingData const& data,
                                                               AJSRule::EvaluationContext const& context)
{
    ValidValueSet result;
    std::set<std::string> validByRule;
    AQVString const settingName = setting->GetCodeName();
    for (auto const& value : data.fValidRuleOrder) {
        if (value == data.fPossibleValues.end())
            continue;
        bool holds = false;
        bool failed = false;
        try {
            holds = value->second.fValidRule.Evaluate(context, settingName, value->first);
        } catch (ParseException const&) {
            holds = true;  // a rule that cannot be evaluated does not exclude its value
            failed = true;
        }
        if (!holds)
            continue;
        result.fNames.push_back(value->first);
        // A value whose valid rule failed stays in the list but not in validByRule. Its default
        // rule is therefore never consulted, and it does not end the search for a single valid
        // value.
        if (failed)
            continue;
        validByRule.insert(value->first);
        if (data.fSingleValidValue)
            break;
    }
    if (!data.fSingleValidValue) {
        for (auto const& value : data.fDefaultRuleOrder) {
            if (value == data.fPossibleValues.end() || validByRule.count(value->first) == 0)
                continue;
            bool holds = false;
            try {
                holds = value->second.fDefaultRule.Evaluate(context, settingName, value->first);
            } catch (ParseException const&) {
                holds = false;
            }
            if (holds) {
                result.fDefaultName = value->first;
                break;
            }
        }
    }
    // Without a default rule that holds, the first valid name is the default. If no value is
    // valid, the default name stays empty.
    if (result.fDefaultName.empty() && !result.fNames.empty())
        result.fDefaultName = result.fNames.front();
    return result;
}

// Turns names into value objects and hands them to the setting's constructor. A null parentValues
// stores the result as the setting's default list; otherwise it becomes a case that applies to the
// given parent values. Names that are not among the setting's possible values are dropped.
void AJobSettingsParser::StoreValidValues(ISetting* setting, SettingData const& data, ValidValueSet const& result,
                                          std::map<ISetting*, std::string> const* parentValues)
{
    trvutils::ValuePick<ISettingValue*> pick;
    for (std::string const& name : result.fNames) {
        auto found = data.fPossibleValues.find(name);
        if (found != data.fPossibleValues.end())
            pick.values.push_back(found->second.fValue.Get());
    }
    if (!pick.values.empty()) {
        auto found = data.fPossibleValues.find(result.fDefaultName);
        if (found != data.fPossibleValues.end())
            pick.pick = found->second.fValue.Get();
    }
    ASharedObjectPtr<trvutils::ISettingConstructor> constructor(setting->GetConstructor(), false);
    if (parentValues == nullptr) {
        constructor->SetDefaultValidValues(pick);
        return;
    }
    ParentValueMap conditions;
    for (auto const& [parent, valueName] : *parentValues) {
        SettingData const& parentData = SettingDataFor(parent);
        auto found = parentData.fPossibleValues.find(valueName);
        if (found == parentData.fPossibleValues.end())
            return;  // a case for a value the parent does not have can never hold
        conditions[parent->GetCodeName()] = found->second.fValue.Get();
    }
    constructor->AddValidValues(conditions, pick);
}

// Evaluates the rules once per combination of parent values, so the cost is the product of the
// parents' value counts. Example: parents with 2 and 3 values give 6 cells; if 4 cells yield X and
// 2 yield Y, the setting gets X as its default list and two cases for Y.
void AJobSettingsParser::BuildRuleValueLists(ISetting* setting, SettingData const& data)
{
    if (data.fPossibleValues.empty())
        return;
    std::vector<ISetting*> parents(data.fParents.begin(), data.fParents.end());
    std::vector<std::vector<std::string>> parentNames;
    std::vector<std::size_t> dims;
    bool parentWithoutValues = false;
    for (ISetting* parent : parents) {
        std::vector<std::string> names;
        for (auto const& entry : SettingDataFor(parent).fValueOrder)
            names.push_back(entry.second);
        parentWithoutValues = parentWithoutValues || names.empty();
        dims.push_back(names.size());
        parentNames.push_back(std::move(names));
    }
    // Without parents, or with a parent that has no values to combine, one
    // evaluation holds for every case.
    if (parents.empty() || parentWithoutValues) {
        StoreValidValues(setting, data, Evaluate(setting, data, {}), nullptr);
        return;
    }

    multi_vector<ValueCombination> cells;
    cells.resize(dims);
    std::map<ValidValueSet, std::uint64_t> counts;
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
        std::vector<std::size_t> const& index = cell.GetIndex();
        // The index of a cell has one position per parent, in the order of parents, because dims
        // and parentNames were filled in that same order.
        for (std::size_t k = 0; k < parents.size(); ++k)
            cell->fParentValues[parents[k]] = parentNames[k][index[k]];
        cell->fValidValues = Evaluate(setting, data, cell->fParentValues);
        ++counts[cell->fValidValues];
    }
    // There is at least one cell here, since the early return above took out the empty parent list
    // and parents without values. Without that return, begin() could be the end iterator and must
    // not be dereferenced.
    auto mostFrequent = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it->second > mostFrequent->second)
            mostFrequent = it;  // on a tie the first in order stays
    }
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
        if (!(cell->fValidValues == mostFrequent->first))
            StoreValidValues(setting, data, cell->fValidValues, &cell->fParentValues);
    }
    StoreValidValues(setting, data, mostFrequent->first, nullptr);
}

// Each matrix cell already holds a finished list, so no rules are evaluated: the children of the
// cell name the valid values, and its key gives the parent values, one per axis.
void AJobSettingsParser::BuildMatrixValueLists(ISetting* setting, SettingData const& data)
{
    if (data.fPossibleValues.empty() || data.fNode == nullptr)
        return;
    AAttribute* matrix = data.fNode->GetNamedChild(AQVString("matrix-values"), true);
    std::vector<ISetting*> axes;
    for (AQVString const& axis : matrix->GetMatrixAxes()) {
        // An axis that names no setting is left out. A key that still has a part for it is then
        // longer than axes and ends in the exception below, which also protects the pairing of
        // key[i] with axes[i].
        if (ISetting* axisSetting = FindSetting(axis))
            axes.push_back(axisSetting);
    }
    for (auto const& [key, cell] : matrix->GetMatrixElements()) {
        if (key.size() != axes.size())
            throw trvutils::AQVBadParameterException(
                ("The number of elements in the matrix cell at " + jsrule::ToStd(cell->GetPath().GetPath()) +
                 " doesn't match the number of axes of the matrix as specified in the Axes attribute")
                    .c_str());
        ValidValueSet result;
        bool hasDefault = false;
        std::vector<AAttribute*> children;
        cell->GetChildrenByOrder(children);
        for (AAttribute* child : children) {
            std::string name = jsrule::ToStd(child->GetName());
            // A child named Default carries the default in its value and is not a valid value
            // itself. Only the first such child counts.
            if (name != "Default") {
                result.fNames.push_back(name);
            } else if (!hasDefault) {
                result.fDefaultName = jsrule::ToStd(child->GetValue(true).GetString());
                hasDefault = true;
            }
        }
        std::map<ISetting*, std::string> parentValues;
        for (std::size_t i = 0; i < key.size(); ++i) {
            // An empty key part puts no condition on its axis. With axes Media and Quality, the
            // key (Plain, empty) becomes a case for Media = Plain alone, and a key with only empty
            // parts becomes the default list.
            if (!key[i].IsEmpty())
                parentValues[axes[i]] = jsrule::ToStd(key[i]);
        }
        StoreValidValues(setting, data, result, parentValues.empty() ? nullptr : &parentValues);
    }
}
