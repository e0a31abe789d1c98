// Dependency resolution of job settings: strongly connected components in
// dependency order, defaults for single settings, a bounded search for the
// cheapest subset to change in a cycle.
#include "job/AJobSettings.h"

#include <jobsettings/AFilterGraph.h>
#include <jobsettings/IJobSettingsGateway.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/IValidationObserver.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// The resolver only changes settings in one of the three mutable states.
bool IsMutableState(EnabledState state)
{
    return state == kMutableEnabled || state == kMutableDisabled || state == kMutableHidden;
}

// Puts a trial value on the setting, which GetValue then reports, without calling SetValue.
// Whoever sets an override must see that it is cleared again. A setting without a gateway is
// skipped.
void SetOverride(ISetting* setting, ISettingValue* value)
{
    ASharedObjectPtr<IJobSettingsGateway> gateway(setting->GetJobSettingsGateway(), false);
    if (gateway) {
        gateway->SetOverrideValue(value);
    }
}

void ClearOverride(ISetting* setting)
{
    ASharedObjectPtr<IJobSettingsGateway> gateway(setting->GetJobSettingsGateway(), false);
    if (gateway) {
        gateway->ClearOverrideValue();
    }
}

// Serves both the sort and next_permutation in TrySubset. The two must use the same order, or the
// permutations would not run through the full set.
bool CodeNameLess(ISetting* a, ISetting* b)
{
    return a->GetCodeName() < b->GetCodeName();
}

}  // namespace

// Judges the settings with any overrides in force, which is how the resolver tests trial values.
// With no settings the result is true.
bool AJobSettings::IsValid()
{
    for (AGraphVertex* vertex : graph_.GetVertices()) {
        if (!SettingOf(vertex)->IsValid()) {
            return false;
        }
    }
    return true;
}

void AJobSettings::ClearOverrides()
{
    for (auto const& [name, vertex] : names_) {
        ClearOverride(SettingOf(vertex));
    }
}

// Fills components_ with the dependency cycles and single settings, and componentOrder_ with one
// vertex per component, sorted so that a component follows those it depends on. The plan is kept
// between calls only while the settings are immutable; otherwise edges may have changed and it is
// built afresh.
void AJobSettings::BuildPlan()
{
    if (!componentOrder_.empty() && immutable_) {
        return;
    }
    try {
        componentOrder_.clear();
        componentGraph_ = AAdjacencyListGraph(0, true, false);
        components_ = graph_.StronglyConnectedComponents();
        std::map<AGraphVertex const*, AGraphVertex*> componentOf;
        std::vector<AGraphVertex*> componentVertices;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            AGraphVertex* vertex = componentGraph_.AddVertex();
            // The vertex carries its component's index as a std::size_t. Readers use any_cast with
            // that exact type, so the two must change together.
            vertex->SetData(std::any(i));
            componentVertices.push_back(vertex);
            for (AGraphVertex* member : components_[i]) {
                componentOf[member] = vertex;
            }
        }
        for (std::size_t i = 0; i < components_.size(); ++i) {
            AGraphVertex* from = componentVertices[i];
            for (AGraphVertex* member : components_[i]) {
                for (AGraphEdge* edge : member->GetOutEdges()) {
                    AGraphVertex* to = componentOf.at(edge->GetTarget());
                    // Several dependencies can join the same two components; one edge is enough
                    // for the sort.
                    if (!componentGraph_.HasEdge(from, to)) {
                        componentGraph_.AddEdge(from, to);
                    }
                }
                ISetting* setting = SettingOf(member);
                if (setting->IsEnabledStateSetting()) {
                    continue;
                }
                // An enabled-state link is not taken from the edges of graph_, so it gets an edge
                // of its own here. That puts the setting that governs the state ahead of the
                // setting it governs.
                ISetting* enabledState = setting->GetEnabledStateSetting(false);
                if (enabledState == nullptr) {
                    continue;
                }
                AGraphVertex* stateVertex = nullptr;
                for (AGraphVertex* candidate : graph_.GetVertices()) {
                    if (SettingOf(candidate) == enabledState) {
                        stateVertex = candidate;
                        break;
                    }
                }
                // A link to a setting that is not in this graph cannot be ordered and ends the
                // build.
                if (stateVertex == nullptr) {
                    throw AQVNotFoundException();
                }
                AGraphVertex* stateComponent = componentOf.at(stateVertex);
                if (!componentGraph_.HasEdge(stateComponent, from)) {
                    componentGraph_.AddEdge(stateComponent, from);
                }
            }
        }
        componentOrder_ = componentGraph_.TopologicalSort();
    } catch (std::exception const&) {
        // An empty order marks the plan as not built. Left partly filled, it would pass the test
        // at the top on the next call for immutable settings.
        componentOrder_.clear();
        throw;
    } catch (...) {
        componentOrder_.clear();
        throw AQVInternalException();
    }
}

// Tries to make the whole view valid by moving just the subset to defaults. Settings take their
// defaults one after another, and the sequence matters when a default depends on values set before
// it, so different orders are tried. On success `assignment` holds the values reached. The
// subset's overrides are cleared on every way out. The subset must not be empty, because the
// search starts at the first piece.
bool AJobSettings::TrySubset(AFilterGraph& view, std::vector<AGraphVertex*> const& subset, Assignment& assignment,
                             std::uint64_t& work)
{
    // Pieces: the parts of the subset connected through dependencies in
    // either direction, in the order of their first vertex.
    std::vector<std::size_t> piece(subset.size());
    std::iota(piece.begin(), piece.end(), 0);
    // Finds the representative of a vertex's piece and shortens the path to it on the way. With A,
    // B, C and one edge between A and B, B's root becomes A's, giving the pieces {A, B} and {C}.
    // That leaves 2! x 1! = 2 combined orders to try in place of 3! = 6.
    std::function<std::size_t(std::size_t)> root = [&](std::size_t i) {
        return piece[i] == i ? i : piece[i] = root(piece[i]);
    };
    for (std::size_t i = 0; i < subset.size(); ++i) {
        for (std::size_t j = i + 1; j < subset.size(); ++j) {
            if (view.HasEdge(subset[i], subset[j]) || view.HasEdge(subset[j], subset[i])) {
                piece[root(j)] = root(i);
            }
        }
    }
    std::vector<std::vector<ISetting*>> pieces;
    std::map<std::size_t, std::size_t> pieceIndex;
    for (std::size_t i = 0; i < subset.size(); ++i) {
        auto [it, inserted] = pieceIndex.emplace(root(i), pieces.size());
        if (inserted) {
            pieces.emplace_back();
        }
        pieces[it->second].push_back(SettingOf(subset[i]));
    }
    // Validity is tested on the whole cycle, not just the subset, because a changed member can
    // make an unchanged one invalid.
    std::vector<ISetting*> members;
    for (AGraphVertex* vertex : view.GetVertices()) {
        members.push_back(SettingOf(vertex));
    }

    // Arrangements follow code-name order, so the search is the same on
    // every run.
    std::function<bool(std::size_t)> search = [&](std::size_t p) {
        std::vector<ISetting*> order = pieces[p];
        // next_permutation stops when it wraps round to sorted order, so starting anywhere else
        // would leave out arrangements.
        std::sort(order.begin(), order.end(), CodeNameLess);
        do {
            // Counts an arrangement at each piece level, not just complete ones. The 20001st
            // raises the exception, and as `work` stays above the budget, ResolveChanges then
            // stops making attempts.
            if (++work > kCycleSearchBudget) {
                throw AQVNotFoundException();
            }
            for (ISetting* setting : order) {
                SetOverride(setting, setting->GetDefaultValue());
            }
            // The overrides of this piece stay in force while the later pieces are permuted;
            // validity is tested once the last piece is in place.
            if (p + 1 < pieces.size()) {
                if (search(p + 1)) {
                    return true;
                }
            } else if (std::all_of(members.begin(), members.end(), [](ISetting* s) { return s->IsValid(); })) {
                return true;
            }
        } while (std::next_permutation(order.begin(), order.end(), CodeNameLess));
        return false;
    };

    bool found = false;
    try {
        found = search(0);
        // The values have to be read while the overrides are still in force, before the clearing
        // below.
        if (found) {
            assignment.clear();
            for (AGraphVertex* vertex : subset) {
                assignment[vertex] = SettingOf(vertex)->GetValue();
            }
        }
    } catch (...) {
        // Running out of budget also comes through here, so no trial value is left on the subset.
        for (AGraphVertex* vertex : subset) {
            ClearOverride(SettingOf(vertex));
        }
        throw;
    }
    for (AGraphVertex* vertex : subset) {
        ClearOverride(SettingOf(vertex));
    }
    return found;
}

// Tries subsets of the changeable members by growing size and keeps the one with the lowest total
// weight. The winning values are left as overrides, so that components later in the order are
// judged against them; ResolveChanges clears them. Raises AQVNotFoundException when no subset
// works.
AJobSettings::Assignment AJobSettings::SearchCycle(AFilterGraph& view, std::uint64_t& work)
{
    std::vector<AGraphVertex*> vertices = view.GetVertices();
    std::vector<AGraphVertex*> candidates;
    for (AGraphVertex* vertex : vertices) {
        // Members in other states are not changed, but they still take part in the validity test
        // through the view.
        if (IsMutableState(SettingOf(vertex)->GetEnabledState())) {
            candidates.push_back(vertex);
        }
    }
    std::uint64_t bestCost = std::numeric_limits<std::uint64_t>::max();
    Assignment result;
    bool haveResult = false;
    // With weights of at least 1, a subset of k settings costs at least k, so sizes from bestCost
    // up cannot be cheaper. If a single setting of weight 3 works, pairs are still tried but
    // triples are not.
    for (std::size_t k = 1; k <= vertices.size() && k < bestCost && k <= candidates.size(); ++k) {
        // k-subsets of the candidates in lexicographic order of positions.
        std::vector<std::size_t> positions(k);
        std::iota(positions.begin(), positions.end(), 0);
        while (true) {
            std::vector<AGraphVertex*> subset;
            for (std::size_t position : positions) {
                subset.push_back(candidates[position]);
            }
            Assignment assignment;
            if (TrySubset(view, subset, assignment, work)) {
                std::uint64_t cost = 0;
                for (AGraphVertex* vertex : subset) {
                    cost += SettingOf(vertex)->GetWeight();
                }
                if (cost < bestCost) {
                    result = std::move(assignment);
                    haveResult = true;
                    bestCost = cost;
                    // At this size nothing can cost less than k, so the rest of the k-subsets need
                    // no trial.
                    if (k >= cost) {
                        break;
                    }
                }
            }
            // Steps to the next combination: find the rightmost position that can still move,
            // advance it and line up the rest behind it. With 4 candidates and k = 2, {0, 3} has
            // its last position at the end, so the first moves to 1 and the result is {1, 2}. At
            // {2, 3} no position can move, i reaches 0 and this size is done.
            std::size_t i = k;
            while (i > 0 && positions[i - 1] == candidates.size() - k + i - 1) {
                --i;
            }
            if (i == 0) {
                break;
            }
            ++positions[i - 1];
            for (std::size_t j = i; j < k; ++j) {
                positions[j] = positions[j - 1] + 1;
            }
        }
    }
    if (!haveResult) {
        throw AQVNotFoundException();
    }
    // TrySubset has cleared its overrides, so the chosen values are put back for the components
    // that follow.
    for (auto const& [vertex, value] : result) {
        SetOverride(SettingOf(vertex), value);
    }
    return result;
}

// Works on overrides alone and leaves the real values to ApplyChanges. Attempts start at the first
// invalid component and then at each one before it, and the cheapest complete attempt wins.
// Settings that are already valid give true with an empty change set. Failure gives false, also
// with an empty set, and exceptions raised inside are turned into false.
bool AJobSettings::ResolveChanges(SettingChanges& changes, int respectLocks)
{
    changes.clear();
    bool const locks = respectLocks == 1;
    try {
        if (IsValid()) {
            return true;
        }
        BuildPlan();
        std::size_t const count = componentOrder_.size();
        auto componentAt = [this](std::size_t position) -> std::vector<AGraphVertex*> const& {
            return components_[std::any_cast<std::size_t>(componentOrder_[position]->GetData())];
        };
        // Components before this position are valid as they stand, so the first attempt need not
        // touch them.
        std::size_t firstInvalid = count;
        for (std::size_t i = 0; i < count && firstInvalid == count; ++i) {
            for (AGraphVertex* vertex : componentAt(i)) {
                if (!SettingOf(vertex)->IsValid()) {
                    firstInvalid = i;
                    break;
                }
            }
        }
        std::uint64_t bestCost = 0;
        // One budget for every cycle search of this resolution: once it is
        // spent, no further attempt is made and the best change set found so
        // far holds.
        std::uint64_t work = 0;
        // Counts down to 0 without going below it: with firstInvalid 2 the attempts start at 2, 1
        // and 0.
        for (std::size_t start = firstInvalid + 1; start-- > 0;) {
            SettingChanges candidate;
            bool failed = false;
            try {
                for (std::size_t i = start; i < count && !failed; ++i) {
                    auto const& component = componentAt(i);
                    if (component.size() == 1) {
                        ISetting* setting = SettingOf(component.front());
                        EnabledState state = setting->GetEnabledState();
                        // A setting that does not apply is passed over, whether it is valid or
                        // not.
                        if ((state & kNotApplicable) != 0) {
                            continue;
                        }
                        bool valid = setting->IsValid();
                        // Valid settings are left alone except at the start. Moving that one to
                        // its default is what sets this attempt apart from the one before, as it
                        // may cure invalid settings further down.
                        if (valid && i != start) {
                            continue;
                        }
                        // A locked setting that is valid can stay as it is; one that is invalid
                        // cannot be repaired, so the attempt fails.
                        if ((state & kLocked) != 0 && locks) {
                            if (valid) {
                                continue;
                            }
                            failed = true;
                            break;
                        }
                        ISettingValue* value = setting->GetDefaultValue();
                        if (value == nullptr) {
                            failed = true;
                            break;
                        }
                        // A value equal to the present one is no change and must not add to the
                        // cost. The override lets later components in this attempt see the new
                        // value.
                        if (!ASettingValueEqual()(value, setting->GetValue())) {
                            candidate.emplace(setting->GetCodeName(), value);
                            SetOverride(setting, value);
                        }
                        continue;
                    }
                    AFilterGraph view(&graph_, component);
                    bool allValid = true;
                    for (AGraphVertex* vertex : component) {
                        allValid = allValid && SettingOf(vertex)->IsValid();
                    }
                    if (allValid && i != start) {
                        continue;
                    }
                    // A valid cycle gets this far just as the starting point. It moves to its
                    // defaults in one pass and spends nothing of the search budget.
                    if (allValid) {
                        for (AGraphVertex* vertex : component) {
                            ISetting* setting = SettingOf(vertex);
                            ISettingValue* value = setting->GetDefaultValue();
                            if (value == nullptr) {
                                break;
                            }
                            if (!ASettingValueEqual()(value, setting->GetValue())) {
                                candidate.emplace(setting->GetCodeName(), value);
                                SetOverride(setting, value);
                            }
                        }
                        continue;
                    }
                    for (auto const& [vertex, value] : SearchCycle(view, work)) {
                        candidate.emplace(SettingOf(vertex)->GetCodeName(), value);
                    }
                }
            } catch (AQVNotFoundException const&) {
                // A cycle without a solution ends this attempt alone; an earlier starting point
                // may still work. Other exceptions end the whole resolution.
                failed = true;
            }
            if (!failed) {
                std::uint64_t cost = 0;
                for (auto const& [name, value] : candidate) {
                    if (ISetting* setting = SettingFromCodeName(name)) {
                        cost += setting->GetWeight();
                    }
                }
                // An empty `changes` stands for no result so far. The strict comparison lets the
                // earlier attempt win a tie, which is the one that started nearer the first
                // invalid component.
                if (changes.empty() || cost < bestCost) {
                    changes = std::move(candidate);
                    bestCost = cost;
                }
            }
            // The next attempt must start from the real values, not from this attempt's trial
            // values.
            ClearOverrides();
            if (work > kCycleSearchBudget) {
                break;
            }
        }
    } catch (...) {
        ClearOverrides();
        changes.clear();
        return false;
    }
    // An attempt that completed without finding anything to change does not count as a solution,
    // since the settings were invalid on entry.
    return !changes.empty();
}

// Names that these settings do not hold are skipped. Locks are checked only when respectLocks is
// exactly 1, as in ResolveChanges. The lock check raises AQVNotReadyException.
void AJobSettings::ApplyChanges(SettingChanges const& changes, bool quiet, int respectLocks)
{
    // Every entry is checked for a lock first, so that a refused change set
    // changes nothing.
    if (respectLocks == 1) {
        for (auto const& [name, value] : changes) {
            ISetting* setting = SettingFromCodeName(name);
            if (setting != nullptr && (setting->GetEnabledState() & kLocked) != 0) {
                throw AQVNotReadyException();
            }
        }
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (ISetting* setting = SettingFromCodeName(it->first)) {
            setting->SetValue(it->second, !quiet, true);
        }
    }
}

// Resolves, asks the observer, then applies. The observer is asked even when the settings were
// valid already, with an empty change set. If it declines, nothing is changed. It is registered
// just while the changes are applied, and afterwards no observer is set, even if there was one
// before.
bool AJobSettings::MakeValid(bool quiet, bool respectLocks, IValidationObserver* observer)
{
    SettingChanges changes;
    if (ResolveChanges(changes, respectLocks ? 1 : 0)) {
        if (observer != nullptr && !observer->ApproveChanges(true, this, changes)) {
            return false;
        }
        SetObserver(observer);
        try {
            ApplyChanges(changes, quiet, respectLocks ? 1 : 0);
        } catch (...) {
            // A refused lock or a failing SetValue must not leave the caller's observer
            // registered.
            SetObserver(nullptr);
            throw;
        }
        SetObserver(nullptr);
        return true;
    }
    // The observer is told of the failure with an empty change set; its answer makes no
    // difference.
    if (observer != nullptr) {
        observer->ApproveChanges(false, this, changes);
    }
    return false;
}

// Goes through the components in dependency order, so that a default is fetched after the settings
// it depends on outside its own cycle have been reset.
void AJobSettings::ResetUnusedSettings()
{
    BuildPlan();
    for (AGraphVertex* componentVertex : componentOrder_) {
        for (AGraphVertex* vertex : components_[std::any_cast<std::size_t>(componentVertex->GetData())]) {
            ISetting* setting = SettingOf(vertex);
            bool used = false;
            // A setting without the attribute counts as unused.
            if (!setting->GetBoolAttribute(AQVString("SettingUsedByApplicationKey"), used)) {
                used = false;
            }
            if (!used) {
                setting->SetValue(setting->GetDefaultValue(), false, true);
                // From here on the setting adds 1 to the cost sums that SearchCycle and
                // ResolveChanges compare.
                setting->SetWeight(1);
            }
        }
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
