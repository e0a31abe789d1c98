// Valid values of a setting: rules over the dependencies' current values,
// the default valid values, the list caches and saved state.
#include "settings/ASetting.h"

#include "values/ASettingValuePickAuto.h"
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingValueComparator.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <set>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Lets go of the pick's references and empties it.
void ReleasePick(ValuePick<ISettingValue*>& pick)
{
    // The references go first, while the pointers are still listed; after clearing there would be
    // nothing left to release.
    ReleaseValues(pick);
    pick.values.clear();
    pick.pick = nullptr;
}

bool ValidRefsContain(std::vector<unsigned int> const& refs, unsigned int ref)
{
    return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

}  // namespace

// Needed whenever the table, the rules or the default valid values change, since both lists are
// built from them. An empty list marks a cache as not built, so the next GetAllValues fills it
// again.
void ASetting::ClearListCaches()
{
    ReleasePick(allValuesCache_);
    ReleasePick(allValidValuesCache_);
}

// Builds the key that rules are matched against: one ref for each dependency that applies at
// present.
ASetting::CurrentValues ASetting::GetCurrentValues()
{
    CurrentValues current;
    for (ISetting* dependency : GetDependencies()) {
        // A dependency that is not applicable is left out altogether, so the rules see it as
        // absent, not as having some value.
        if ((dependency->GetEnabledState() & kNotApplicable) != 0) {
            continue;
        }
        ISettingConstructor* constructor = dependency->GetConstructor();
        if (constructor == nullptr) {
            // One dependency without a constructor voids the whole map, including the refs already
            // gathered, so that rules are not matched against half a combination.
            current.clear();
            break;
        }
        ASharedObjectPtr<ISettingConstructor> held(constructor, false);
        unsigned int ref = constructor->GetCurrentValueRef();
        current.emplace(dependency, ref);
    }
    return current;
}

ValuePick<ISettingValue*> ASetting::RefsToValues(ValuePick<unsigned int> const& refs) const
{
    ValuePick<ISettingValue*> values;
    // An empty list has no pick, so the pick's ref is not looked up.
    if (refs.values.empty()) {
        return values;
    }
    for (unsigned int ref : refs.values) {
        values.values.push_back(FindValueByRef(ref));
    }
    values.pick = FindValueByRef(refs.pick);
    return values;
}

// The reverse of RefsToValues, with the same treatment of an empty list.
ValuePick<unsigned int> ASetting::ValuesToRefs(ValuePick<ISettingValue*> const& values) const
{
    ValuePick<unsigned int> refs;
    if (values.values.empty()) {
        return refs;
    }
    for (ISettingValue* value : values.values) {
        refs.values.push_back(FindValueRef(value));
    }
    refs.pick = FindValueRef(values.pick);
    return refs;
}

// Takes the remembered pick, else the first rule that matches, else the default valid values. If
// rules giving {1,2} and {3} both match, the earlier one wins, so the order of the rules matters.
// Heuristics come last and may change whatever was chosen.
ValuePick<unsigned int> ASetting::ApplicablePick(CurrentValues const& current, bool withHeuristics)
{
    ValuePick<unsigned int> pick;
    bool found = false;
    // Picks are remembered only for an immutable setting; while rules can still be added, a
    // remembered pick could go out of date.
    if (immutable_) {
        auto cached = resolutionCache_.find(current);
        if (cached != resolutionCache_.end()) {
            pick = cached->second;
            found = true;
        }
    }
    if (!found) {
        for (auto const& rule : rules_) {
            if (rule.first.Matches(current)) {
                pick = rule.second;
                found = true;
                if (immutable_) {
                    // Stored before heuristics run, so their answer is worked out anew on each
                    // call. A fallback to the default valid values is not stored.
                    resolutionCache_.emplace(current, pick);
                }
                break;
            }
        }
    }
    if (!found) {
        pick = defaultValid_;
    }
    if (withHeuristics && !gvv_.empty()) {
        ValuePick<ISettingValue*> values;
        for (unsigned int ref : pick.values) {
            values.values.push_back(FindValueByRef(ref));
        }
        values.pick = FindValueByRef(pick.pick);
        ApplyGetValidValuesHeuristics(values);
        ValuePick<unsigned int> result;
        // If the heuristics leave no values, the result has no pick either, whatever they set it
        // to.
        if (!values.values.empty()) {
            for (ISettingValue* value : values.values) {
                result.values.push_back(FindValueRef(value));
            }
            result.pick = FindValueRef(values.pick);
        }
        return result;
    }
    return pick;
}

void ASetting::GetValidValues(ValuePick<ISettingValue*>& out)
{
    // Emptied before the work starts, so a failure on the way leaves no old values in the caller's
    // list.
    out.values.clear();
    out.pick = nullptr;
    out = RefsToValues(ApplicablePick(GetCurrentValues(), true));
}

// Answers for supposed values of other settings instead of their current ones. Names that are not
// found are skipped, and without job settings the combination stays empty.
void ASetting::GetValidValuesFor(std::map<AQVString, ISettingValue*> const& otherValues, ValuePick<ISettingValue*>& out)
{
    CurrentValues current;
    if (jobSettings_ != nullptr) {
        for (auto const& [name, value] : otherValues) {
            ISetting* other = jobSettings_->SettingFromCodeName(name);
            if (other == nullptr) {
                continue;
            }
            unsigned int ref = 0;
            if (auto* setting = dynamic_cast<ASetting*>(other)) {
                ref = setting->FindValueRef(value);
            } else {
                // Refs can only be read from an ASetting; for another kind of setting the whole
                // query fails and the output is left as it was.
                throw AQVNotFoundException();
            }
            current.emplace(other, ref);
        }
    }
    ValuePick<unsigned int> pick = ApplicablePick(current, true);
    out = RefsToValues(pick);
}

ISettingValue* ASetting::GetDefaultValue()
{
    // A setting with neither rules nor default valid values is unrestricted, so its own value
    // serves as the default.
    if (defaultValid_.values.empty() && rules_.empty()) {
        return GetValue();
    }
    ValuePick<unsigned int> pick = ApplicablePick(GetCurrentValues(), true);
    if (pick.values.empty()) {
        return nullptr;
    }
    return FindValueByRef(pick.pick);
}

// The checks go from cheap to costly, and their order matters: a setting that is not applicable is
// valid even without a value, and an unrestricted one accepts a value that has no ref.
bool ASetting::IsValid()
{
    if (!isEnabledStateSetting_ && enabledStateLink_ != nullptr && (GetEnabledState() & kNotApplicable) != 0) {
        return true;
    }
    ISettingValue* value = GetValue();
    if (value == nullptr) {
        return false;
    }
    if (defaultValid_.values.empty() && rules_.empty()) {
        return true;
    }
    unsigned int ref = Lookup(value);
    // No rule can list a value that has no ref.
    if (ref == 0) {
        return false;
    }
    return ValidRefsContain(ApplicablePick(GetCurrentValues(), true).values, ref);
}

// Tries the value as an override for the length of one IsValid call, so the check takes the same
// path as for the setting's own value.
bool ASetting::IsValidValue(ISettingValue* value)
{
    SetOverrideValue(value);
    bool valid = IsValid();
    ClearOverrideValue();
    return valid;
}

// Collects what the default valid values or some rule would allow but the present situation does
// not. With defaults {1,2}, rules {2,3} and {4}, and {2,3} valid now, the result is {1,4}. The
// output's pick is not touched.
void ASetting::GetInvalidValues(ValuePick<ISettingValue*>& out)
{
    ValuePick<unsigned int> valid = ApplicablePick(GetCurrentValues(), true);
    std::vector<unsigned int> collected;
    for (unsigned int ref : defaultValid_.values) {
        if (!ValidRefsContain(valid.values, ref)) {
            collected.push_back(ref);
        }
    }
    for (auto const& rule : rules_) {
        for (unsigned int ref : rule.second.values) {
            if (!ValidRefsContain(valid.values, ref) && !ValidRefsContain(collected, ref)) {
                collected.push_back(ref);
            }
        }
    }
    out.values.clear();
    for (unsigned int ref : collected) {
        out.values.push_back(FindValueByRef(ref));
    }
}

std::vector<unsigned int> ASetting::AllRefs() const
{
    // The set removes duplicates and sorts: defaults {3,1} and a rule with {1,2} give 1, 2, 3.
    std::set<unsigned int> refs(defaultValid_.values.begin(), defaultValid_.values.end());
    for (auto const& rule : rules_) {
        refs.insert(rule.second.values.begin(), rule.second.values.end());
    }
    return {refs.begin(), refs.end()};
}

// The second list is built from the first, so the first is always made ready, whichever is asked
// for. The returned reference points into the cache and its contents last only until the caches
// are cleared.
ValuePick<ISettingValue*> const& ASetting::GetAllValues(bool withAllValidValuesHeuristics)
{
    if (allValuesCache_.values.empty()) {
        // An empty list can still come with a pick, because an unrestricted setting gives its own
        // value as the default; that reference has to go before the cache is overwritten.
        ReleasePick(allValuesCache_);
        ValuePick<ISettingValue*> built;
        for (unsigned int ref : AllRefs()) {
            built.values.push_back(FindValueByRef(ref));
        }
        built.pick = GetDefaultValue();
        // Refs follow no order that means anything to a caller, so the values are sorted by
        // comparing them.
        std::sort(built.values.begin(), built.values.end(), ASettingValueLessThan());
        // The cache holds its own references, which ReleasePick gives back later.
        RetainValues(built);
        allValuesCache_ = std::move(built);
    }
    if (!withAllValidValuesHeuristics) {
        return allValuesCache_;
    }
    if (allValidValuesCache_.values.empty()) {
        ReleasePick(allValidValuesCache_);
        ValuePick<ISettingValue*> built = allValuesCache_;
        ApplyGetAllValidValuesHeuristics(built);
        RetainValues(built);
        allValidValuesCache_ = std::move(built);
    }
    return allValidValuesCache_;
}

// Works past both caches: the values come in ref order, are appended to the caller's list, and
// then go through the heuristics.
void ASetting::GetAllValidValues(ValuePick<ISettingValue*>& out)
{
    for (unsigned int ref : AllRefs()) {
        out.values.push_back(FindValueByRef(ref));
    }
    out.pick = GetDefaultValue();
    ApplyGetAllValidValuesHeuristics(out);
}

ISettingValue* ASetting::FindValueByCodeName(CFStringRef const& codeName)
{
    auto matches = [&codeName](ISettingValue* value) {
        // CFStringCompare must not be given null strings, hence the checks before it. Without
        // options the comparison is exact, including case.
        return value != nullptr && codeName != nullptr &&
            CFStringCompare(value->GetCodeName().GetCFString(), codeName, 0) == kCFCompareEqualTo;
    };
    ValuePick<ISettingValue*> const& all = GetAllValues(false);
    // A setting that lists no values can still be asked about the one it holds.
    if (all.values.empty()) {
        ISettingValue* value = GetValue();
        return matches(value) ? value : nullptr;
    }
    for (ISettingValue* value : all.values) {
        if (matches(value)) {
            return value;
        }
    }
    return nullptr;
}

// Returns the first match in the sorted order of GetAllValues; with no values listed, only the
// current one is tested.
ISettingValue* ASetting::FindValue(ISettingValueComparator const* test)
{
    if (test == nullptr) {
        return nullptr;
    }
    ValuePick<ISettingValue*> const& all = GetAllValues(false);
    if (all.values.empty()) {
        ISettingValue* value = GetValue();
        return (*test)(value) ? value : nullptr;
    }
    for (ISettingValue* value : all.values) {
        if ((*test)(value)) {
            return value;
        }
    }
    return nullptr;
}

void ASetting::SetDefaultValidValues(ValuePick<ISettingValue*> const& values)
{
    CheckMutable();
    ValuePick<unsigned int> refs;
    for (ISettingValue* value : values.values) {
        // Registering yields the ref under which the value is kept from now on; rules and picks
        // store refs, not values.
        refs.values.push_back(RegisterValue(value));
    }
    if (!values.values.empty()) {
        refs.pick = RegisterValue(values.pick);
    }
    // Replaced only once every value is registered, so a failure before this keeps the old list.
    defaultValid_ = refs;
}

// Adds one condition to the rules: when the other settings have these values, this setting allows
// the given list. Several conditions leading to the same list share one rule.
void ASetting::AddValidValues(std::map<AQVString, ISettingValue*> const& conditions,
                              ValuePick<ISettingValue*> const& values)
{
    CheckMutable();
    for (auto const& entry : conditions) {
        AddDependency(entry.first);
    }
    CurrentValues current;
    if (jobSettings_ != nullptr) {
        for (auto const& [name, value] : conditions) {
            ISetting* other = jobSettings_->SettingFromCodeName(name);
            auto* setting = dynamic_cast<ASetting*>(other);
            if (setting == nullptr) {
                continue;
            }
            // A ref has meaning only within its own setting, so the condition's value is
            // registered with the other setting, not with this one.
            current.emplace(other, setting->RegisterValue(value));
        }
    }
    ValuePick<unsigned int> refs;
    for (ISettingValue* value : values.values) {
        refs.values.push_back(RegisterValue(value));
    }
    if (!values.values.empty()) {
        refs.pick = RegisterValue(values.pick);
    }
    for (auto& rule : rules_) {
        // The pick and the list, in the same order, must both be equal. A second condition for
        // {1,2} then becomes another path of the existing rule and takes that rule's place in the
        // matching order.
        if (rule.second.pick == refs.pick && rule.second.values == refs.values) {
            rule.first.Add(current);
            return;
        }
    }
    ValueRefMap map(this);
    map.Add(current);
    rules_.emplace_back(std::move(map), refs);
}

// Makes a new value valid wherever the like value is valid. In the rules of dependents it counts
// as the like value for the settings in names and as the alternative value for the others.
// RestoreState undoes the change.
void ASetting::AddValueLike(ISettingValue* newValue, ISettingValue* likeValue, ISettingValue* alternativeValue,
                            std::vector<AQVString> const& names)
{
    resolutionCache_.clear();
    index_.clear();
    ClearListCaches();
    // Must come before the value is registered, or the saved table would already contain it.
    // Dependents are saved as well, since their rules are extended below.
    SaveState(true);
    unsigned int added = RegisterValue(newValue);
    if (added == 0) {
        return;
    }
    unsigned int like = FindValueRef(likeValue);
    if (like == 0) {
        return;
    }
    // All three refs are checked before any list is changed, so an unknown value leaves rules and
    // default valid values alone.
    unsigned int alternative = FindValueRef(alternativeValue);
    if (alternative == 0) {
        return;
    }
    if (ValidRefsContain(defaultValid_.values, like)) {
        defaultValid_.values.push_back(added);
    }
    for (auto& rule : rules_) {
        if (ValidRefsContain(rule.second.values, like)) {
            rule.second.values.push_back(added);
        }
    }
    for (ISetting* dependent : GetDependents()) {
        auto* setting = dynamic_cast<ASetting*>(dependent);
        if (setting == nullptr) {
            continue;
        }
        AQVString name = setting->GetCodeName();
        bool named = std::any_of(names.begin(), names.end(), [&name](AQVString const& n) { return n == name; });
        unsigned int from = named ? like : alternative;
        for (auto& rule : setting->rules_) {
            // Gathered first and added afterwards, so that the map does not change while it is
            // being walked.
            std::vector<ValueRefMap::Combination> copies;
            for (auto it = rule.first.begin(); it != rule.first.end(); ++it) {
                ValueRefMap::Combination path = *it;
                auto mine = path.find(this);
                // With like 2, alternative 1 and new ref 5, a named dependent's path {this: 2, X:
                // 1} gains the twin {this: 5, X: 1}. Paths with 0 for this setting need no twin,
                // as they match the new ref already.
                if (mine != path.end() && mine->second == from) {
                    mine->second = added;
                    copies.push_back(std::move(path));
                }
            }
            for (auto const& path : copies) {
                rule.first.Add(path);
            }
        }
        // Picks resolved before the new paths were added may no longer be right.
        setting->resolutionCache_.clear();
    }
}

// Saves a part only if nothing is saved for it yet, so the oldest state is kept: after two calls
// of AddValueLike one RestoreState goes back to before the first.
void ASetting::SaveState(bool recursive)
{
    if (savedTable_.empty()) {
        savedTable_ = table_;
    }
    if (savedDefaultValid_.values.empty()) {
        savedDefaultValid_ = defaultValid_;
    }
    if (savedRules_.empty()) {
        savedRules_ = rules_;
    }
    if (savedMaxValueRef_ == 0) {
        savedMaxValueRef_ = maxValueRef_;
    }
    if (recursive) {
        for (ISetting* dependent : GetDependents()) {
            if (auto* setting = dynamic_cast<ASetting*>(dependent)) {
                // False stops at the direct dependents, so the walk cannot run on through their
                // own dependents.
                setting->SaveState(false);
            }
        }
    }
}

void ASetting::RestoreState(bool recursive)
{
    if (!savedTable_.empty()) {
        table_.swap(savedTable_);
        savedTable_.clear();
        // The index belongs to the table that was just replaced.
        index_.clear();
    }
    if (!savedDefaultValid_.values.empty()) {
        defaultValid_ = savedDefaultValid_;
        savedDefaultValid_ = ValuePick<unsigned int>();
    }
    if (!savedRules_.empty()) {
        rules_.swap(savedRules_);
        savedRules_.clear();
        resolutionCache_.clear();
    }
    if (savedMaxValueRef_ != 0) {
        maxValueRef_ = savedMaxValueRef_;
        savedMaxValueRef_ = 0;
    }
    ClearListCaches();
    // Has to follow the restoring of table and rules, as both the lookup and the default depend on
    // them. A value that exists only in the discarded table gives way to the default.
    if (current_ && Lookup(current_.Get()) == 0) {
        current_.Reset(GetDefaultValue(), true);
    }
    if (recursive) {
        for (ISetting* dependent : GetDependents()) {
            if (auto* setting = dynamic_cast<ASetting*>(dependent)) {
                setting->RestoreState(false);
            }
        }
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
