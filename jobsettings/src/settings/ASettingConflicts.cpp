// Conflict search of a setting: which other settings would have to change
// for a value to become valid, and which heuristics exclude it.
#include "settings/ASetting.h"

#include <jobsettings/ISettingValue.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <limits>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Linear search is enough here: the lists hold the refs of one pick.
bool ConflictRefsContain(std::vector<unsigned int> const& refs, unsigned int ref)
{
    return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

// A rule path agrees with a combination when no setting held by both has a
// different ref in the path (0 in the path matches anything).
bool Agrees(ValueRefMap::Combination const& path, ASetting::CurrentValues const& combination)
{
    // With the path {A: 2, B: 0}, a combination {A: 2, B: 7, C: 1} agrees, because 0 accepts B and
    // C is not in the path; {A: 3} does not. A setting that only the path names is no disagreement
    // either, so an empty combination agrees with every path.
    for (auto const& [setting, ref] : path) {
        if (ref == 0) {
            continue;
        }
        auto held = combination.find(setting);
        if (held != combination.end() && held->second != ref) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Works in two passes. The first reads the changes straight from the rules that allow the target;
// the second searches for a combination that no rule covers, and runs only if the target is a
// default valid value. The smaller change wins, and on a tie the rule pass keeps its result. An
// empty map means either that the target is already in the pick or that no change was found.
std::map<ISetting*, unsigned int> ASetting::MinimalChanges(unsigned int target, CurrentValues const& current,
                                                           ValuePick<unsigned int> const& pick)
{
    std::map<ISetting*, unsigned int> best;
    if (ConflictRefsContain(pick.values, target)) {
        return best;
    }
    // The maximum stands for "no solution yet", so the first delta always replaces it.
    std::uint64_t bestSize = std::numeric_limits<std::uint64_t>::max();

    // Rule pass: the paths of the rules that make the target valid.
    for (auto const& rule : rules_) {
        if (!ConflictRefsContain(rule.second.values, target)) {
            continue;
        }
        // A delta of one setting cannot be usefully beaten, so the search stops as soon as one is
        // found.
        for (auto it = rule.first.begin(); it != rule.first.end() && bestSize != 1; ++it) {
            ValueRefMap::Combination path = *it;
            std::map<ISetting*, unsigned int> delta;
            for (auto const& [setting, ref] : path) {
                auto held = current.find(setting);
                // Settings missing from the current values are left out of the delta, since there
                // is no held value to change.
                if (held != current.end() && (ref == 0 || ref != held->second)) {
                    delta.emplace(setting, ref);
                }
            }
            // The strict comparison keeps the first of several equally small deltas, so rule order
            // decides ties.
            if (delta.size() < bestSize) {
                best = std::move(delta);
                bestSize = best.size();
            }
        }
        if (bestSize == 1) {
            break;
        }
    }
    // Where no rule holds, only the default valid values apply: the pass can
    // help only a target among them.
    if (!ConflictRefsContain(defaultValid_.values, target) || (!best.empty() && bestSize == 1)) {
        return best;
    }
    // Without dependencies there is nothing to turn.
    if (current.empty()) {
        return best;
    }

    // Exhaustive pass: every combination of the dependencies' values where no
    // rule holds, so that the default valid values apply. The work is
    // bounded; past the budget this pass gives no solution.
    std::vector<ValueRefMap::Combination> paths;
    // The paths of every rule are gathered, not just those that allow the target: a match with any
    // rule keeps the default valid values from applying.
    for (auto const& rule : rules_) {
        for (auto it = rule.first.begin(); it != rule.first.end(); ++it) {
            paths.push_back(*it);
        }
    }
    std::vector<std::pair<ISetting*, unsigned int>> ranges;
    for (auto const& [setting, ref] : current) {
        unsigned int range = 0;
        if (ISettingConstructor* constructor = setting->GetConstructor()) {
            ASharedObjectPtr<ISettingConstructor> held(constructor, false);
            range = constructor->GetMaxValueRef();
        }
        // A dependency without a constructor or without values has no refs to step through, so the
        // result of the rule pass stands.
        if (range == 0) {
            return best;
        }
        ranges.emplace_back(setting, range);
    }
    // The odometer turns the settings in code-name order, so that of equally
    // small changes the same one is found on every run.
    std::sort(ranges.begin(), ranges.end(),
              [](auto const& a, auto const& b) { return a.first->GetCodeName() < b.first->GetCodeName(); });
    std::map<ISetting*, unsigned int> found;
    // Starting from the rule pass's size means that only a strictly smaller change is taken from
    // this pass.
    std::uint64_t foundSize = bestSize;
    std::uint64_t work = 0;
    CurrentValues combination = current;
    while (true) {
        // Each combination is charged for the paths it may be compared with: with 4 paths it costs
        // 5. Running out also drops a change already found in this pass.
        work += paths.size() + 1;
        if (work > kConflictSearchBudget) {
            return best;
        }
        bool ruled = std::any_of(paths.begin(), paths.end(),
                                 [&combination](auto const& path) { return Agrees(path, combination); });
        if (!ruled) {
            std::map<ISetting*, unsigned int> delta;
            for (auto const& [setting, ref] : combination) {
                if (current.at(setting) != ref) {
                    delta.emplace(setting, ref);
                }
            }
            if (delta.size() < foundSize) {
                found = std::move(delta);
                foundSize = found.size();
                if (foundSize == 1) {
                    break;
                }
            }
        }
        // Advance like an odometer, starting from the current values.
        std::size_t position = 0;
        // Refs run from 1 to the range and wrap. A wheel that comes back to its current value
        // carries to the next one, and a carry out of the last ends the search. With ranges 2 and
        // 3 and current values (1,2), the order is (1,2), (2,2), (1,3), (2,3), (1,1), (2,1).
        for (; position < ranges.size(); ++position) {
            auto const& [setting, range] = ranges[position];
            unsigned int& ref = combination[setting];
            ref = ref >= range ? 1 : ref + 1;
            if (ref != current.at(setting)) {
                break;
            }
        }
        if (position == ranges.size()) {
            break;
        }
    }
    if (foundSize < bestSize) {
        return found;
    }
    return best;
}

// A given value is explained as it is; for a null value one that is excluded now is chosen and
// handed back through the parameter. Value stays null if nothing is excluded.
void ASetting::FindConflicts(ISettingValue*& value, std::map<AQVString, ISettingValue*>& changes,
                             std::vector<AQVString>& heuristicNames)
{
    changes.clear();
    heuristicNames.clear();
    CurrentValues current = GetCurrentValues();
    // Heuristics are left out of this pick, so that exclusion by rules and exclusion by heuristics
    // can be reported apart.
    ValuePick<unsigned int> pick = ApplicablePick(current, false);

    unsigned int target = 0;
    if (value != nullptr) {
        target = Lookup(value);
        // A value without a ref is unknown to this setting; both outputs stay empty.
        if (target == 0) {
            return;
        }
    } else {
        // With refs 1 to 4, valid refs {1,3} and default 1, the target becomes 2.
        for (unsigned int ref = 1; ref <= maxValueRef_; ++ref) {
            if (ref != pick.pick && !ConflictRefsContain(pick.values, ref)) {
                target = ref;
                value = FindValueByRef(ref);
                break;
            }
        }
    }

    auto refsOf = [this](ValuePick<ISettingValue*> const& values) {
        std::vector<unsigned int> refs;
        for (ISettingValue* v : values.values) {
            refs.push_back(FindValueRef(v));
        }
        return refs;
    };

    if (target != 0) {
        for (auto const& [setting, ref] : MinimalChanges(target, current, pick)) {
            auto* other = dynamic_cast<ASetting*>(setting);
            ISettingValue* changed = other != nullptr ? other->FindValueByRef(ref) : nullptr;
            if (changed != nullptr) {
                changes.emplace(other->GetCodeName(), changed);
            }
        }
        // Each heuristic is asked alone about a list holding just the target. Any other answer, be
        // it an empty list, an added value or another pick, puts its name on the list.
        for (auto const& heuristic : gvv_) {
            ValuePick<ISettingValue*> one;
            one.values.push_back(FindValueByRef(target));
            one.pick = one.values.front();
            heuristic->GetValidValues(one);
            if (refsOf(one) != std::vector<unsigned int>{target} || FindValueRef(one.pick) != target) {
                heuristicNames.push_back(heuristic->GetName());
            }
        }
        return;
    }
    if (gvv_.empty()) {
        return;
    }
    std::vector<unsigned int> refs = pick.values;
    unsigned int defaultRef = pick.pick;
    // Every value passes the rules, so the heuristics run in turn, each on the result of the one
    // before, until one removes a value.
    for (auto const& heuristic : gvv_) {
        ValuePick<ISettingValue*> values;
        for (unsigned int ref : refs) {
            values.values.push_back(FindValueByRef(ref));
        }
        values.pick = FindValueByRef(defaultRef);
        heuristic->GetValidValues(values);
        std::vector<unsigned int> after = refsOf(values);
        // The order counts too: a heuristic that only reorders the list is named as well.
        if (after == refs) {
            defaultRef = FindValueRef(values.pick);
            continue;
        }
        heuristicNames.push_back(heuristic->GetName());
        if (target == 0) {
            for (unsigned int ref : pick.values) {
                if (!ConflictRefsContain(after, ref)) {
                    target = ref;
                    break;
                }
            }
        }
        if (target != 0) {
            // From here on the later heuristics are tested against the target alone. If {1,2,3}
            // comes back as {1,3}, the target is 2 and the next heuristic sees {2}.
            refs = {target};
            defaultRef = target;
        } else {
            refs = after;
            defaultRef = FindValueRef(values.pick);
        }
    }
    if (target != 0) {
        value = FindValueByRef(target);
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
