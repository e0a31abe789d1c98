/*
 * Holds the settings of a print job, their dependencies and the heuristics that react to changes.
 * Each added setting becomes a graph vertex that owns one reference, and a name table points to
 * the vertex now in charge of each code name; dependencies are edges between those vertices.
 * Settings must be added before the dependencies that name them, and adding anything needs the
 * mutable state. Reading from and writing to containers walks the name table and leaves the
 * transfer itself to each setting's gateway.
 */
#include "job/AJobSettings.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/IJobSettingsGateway.h>
#include <jobsettings/IJobSettingsStorage.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>
#include <jobsettings/SettingValueFunctors.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Walks a snapshot taken at creation; keeps the job settings alive.
template <class Interface, class Item>
class AEnumerator : public Interface {
public:
    AEnumerator(IJobSettings* jobSettings, std::vector<Item*> items)
        : jobSettings_(jobSettings, true), items_(std::move(items))
    {
        if (jobSettings == nullptr) {
            throw AQVBadParameterException();
        }
    }

    // Gives null at the end and on every call after it.
    Item* Next() override { return position_ < items_.size() ? items_[position_++] : nullptr; }

private:
    // The items are plain pointers without references of their own; holding the job settings keeps
    // their owner alive during the walk.
    ASharedObjectPtr<IJobSettings> jobSettings_;
    std::vector<Item*> items_;
    std::size_t position_ = 0;
};

using ASettingsEnumerator = AEnumerator<ISettingsEnumerator, ISetting>;
using ASetValueHeuristicsEnumerator = AEnumerator<ISetValueHeuristicsEnumerator, IJSSVHeuristic>;

// Tells failures that concern one setting only from those that must stop the whole read. The
// exception type is tested as well as the code, so a not-found exception passes whatever its code.
bool IsSkippableReadFailure(AQVException const& failure)
{
    TamselError code = failure.GetCode();
    return dynamic_cast<AQVNotFoundException const*>(&failure) != nullptr || code == -9589 || code == -9583 ||
        code == -30893;
}

}  // namespace

IJobSettings* IJobSettings::Create() noexcept
{
    return ASharedObject<AJobSettings>::Create();
}

AJobSettings::AJobSettings() : graph_(0, true, false), componentGraph_(0, true, false) {}

AJobSettings::~AJobSettings()
{
    // Every vertex holds one added setting, also one whose name a later
    // setting took over.
    for (AGraphVertex* vertex : graph_.GetVertices()) {
        if (ISetting* setting = SettingOf(vertex)) {
            setting->Release();
        }
    }
}

ISetting* AJobSettings::SettingOf(AGraphVertex const* vertex)
{
    std::any data = vertex->GetData();
    // The pointer form of any_cast gives null instead of throwing when the vertex has no data or
    // data of another type. The type must match exactly, which is why AddSetting stores a plain
    // ISetting pointer.
    ISetting* const* setting = std::any_cast<ISetting*>(&data);
    return setting != nullptr ? *setting : nullptr;
}

// Called first by every method that adds something, so a refused call changes nothing.
void AJobSettings::CheckMutable() const
{
    if (immutable_) {
        throw AQVNotReadyException();
    }
}

IGraphConstructor* AJobSettings::GetGraphConstructor()
{
    // The caller gets this same object with one more reference and has to release it. The cast
    // says which base's Retain is meant.
    static_cast<IJobSettings*>(this)->Retain();
    return this;
}

ISettingsGateway* AJobSettings::GetSettingsGateway()
{
    static_cast<IJobSettings*>(this)->Retain();
    return this;
}

namespace {

// Runs one save or load through a cache-file storage; any failure is false.
bool RunStorage(AUrl const& url, IJobSettings* jobSettings, void (IJobSettingsStorage::*operation)(IJobSettings*))
{
    ASharedObjectPtr<IJobSettingsStorage> storage(IJobSettingsStorage::Create(url), false);
    if (!storage) {
        return false;
    }
    try {
        (storage.Get()->*operation)(jobSettings);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool AJobSettings::Load(AUrl const& url)
{
    // Loading works only into job settings that have no named setting yet; otherwise it answers
    // false without touching the storage.
    if (!names_.empty() || url.IsEmpty()) {
        return false;
    }
    return RunStorage(url, this, &IJobSettingsStorage::Load);
}

bool AJobSettings::Save(AUrl const& url)
{
    if (url.IsEmpty()) {
        return false;
    }
    return RunStorage(url, this, &IJobSettingsStorage::Save);
}

// Lists the setting in charge of each name. One whose name was taken over by a later setting is
// left out, although its vertex still exists. Callers get a copy and may go on with it if the
// table changes.
std::vector<ISetting*> AJobSettings::SettingsInNameOrder() const
{
    std::vector<ISetting*> settings;
    for (auto const& [name, vertex] : names_) {
        settings.push_back(SettingOf(vertex));
    }
    return settings;
}

std::vector<IJSSVHeuristic*> AJobSettings::SetValueHeuristics() const
{
    std::vector<IJSSVHeuristic*> heuristics;
    for (auto const& heuristic : setValueHeuristics_) {
        heuristics.push_back(heuristic.Get());
    }
    return heuristics;
}

ISettingsEnumerator* AJobSettings::CreateSettingsEnumerator()
{
    return ASharedObject<ASettingsEnumerator>::Create(static_cast<IJobSettings*>(this), SettingsInNameOrder());
}

ISetValueHeuristicsEnumerator* AJobSettings::CreateSetValueHeuristicsEnumerator()
{
    return ASharedObject<ASetValueHeuristicsEnumerator>::Create(static_cast<IJobSettings*>(this), SetValueHeuristics());
}

ISetting* AJobSettings::SettingFromCodeName(AQVString const& codeName) noexcept
{
    try {
        auto found = names_.find(codeName);
        // An unknown name and a failing lookup look the same to the caller: both give null.
        return found != names_.end() ? SettingOf(found->second) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

ISettingValue* AJobSettings::GetSettingValue(AQVString const& codeName) noexcept
{
    try {
        ISetting* setting = SettingFromCodeName(codeName);
        return setting != nullptr ? setting->GetValue() : nullptr;
    } catch (...) {
        // A get-value heuristic that fails gives no value.
        return nullptr;
    }
}

// Unlocks the job settings and every named setting. Settings and dependencies can change from here
// on, so the component members are emptied instead of being carried over.
void AJobSettings::SetMutable()
{
    immutable_ = false;
    for (ISetting* setting : SettingsInNameOrder()) {
        // GetConstructor hands over a reference, which the pointer releases at the end of each
        // round.
        ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
        constructor->SetImmutable(false);
    }
    componentOrder_.clear();
    componentGraph_ = AAdjacencyListGraph(0, true, false);
    components_.clear();
}

void AJobSettings::SetImmutable()
{
    immutable_ = true;
    for (ISetting* setting : SettingsInNameOrder()) {
        ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
        constructor->SetImmutable(true);
    }
}

// Takes over the caller's reference, which the destructor gives back through the vertex. Adding a
// second setting of the same name makes a second vertex and points the name at it; the first
// setting stays alive in the graph, and edges already drawn to it stay with it.
void AJobSettings::AddSetting(ISetting* setting)
{
    CheckMutable();
    if (setting == nullptr) {
        return;
    }
    // The caller's reference is taken over also when the setting is not
    // added, so a refused setting does not leak.
    if (setting->GetCodeName().GetLength() == 0) {
        setting->Release();
        return;
    }
    AGraphVertex* vertex = graph_.AddVertex();
    vertex->SetData(std::any(setting));
    names_[setting->GetCodeName()] = vertex;
    ASharedObjectPtr<IJobSettingsGateway> gateway(setting->GetJobSettingsGateway(), false);
    // The setting learns its owner only after it can be found by name.
    gateway->SetJobSettings(this);
}

// Draws an edge from the first setting to the second, so GetDependencies of the second lists the
// first. Unknown names are ignored, and a repeated pair does not give a second edge.
void AJobSettings::AddDependency(AQVString const& from, AQVString const& to)
{
    CheckMutable();
    auto source = names_.find(from);
    auto target = names_.find(to);
    if (source == names_.end() || target == names_.end()) {
        return;
    }
    if (!graph_.HasEdge(source->second, target->second)) {
        graph_.AddEdge(source->second, target->second);
    }
}

IJSSVHeuristic* AJobSettings::AddSetValueHeuristic(ADictionary const& data, AQVString const& settingName)
{
    CheckMutable();
    IJSSVHeuristic* made = AJSBaseHeuristic<IJSSVHeuristic>::Create(data, settingName, this);
    // The list takes over the new object's reference; the pointer returned is borrowed from the
    // list.
    setValueHeuristics_.emplace_back(made, false);
    return made;
}

IJSSVHeuristic* AJobSettings::AddSetValueHeuristic(AQVString const& className, AQVString const& sourceSettingName,
                                                   AQVString const& settingName)
{
    CheckMutable();
    IJSSVHeuristic* made = AJSBaseHeuristic<IJSSVHeuristic>::Create(className, settingName, this);
    // Ownership is taken before the source name is set, so the heuristic is released if that call
    // throws.
    ASharedObjectPtr<IJSSVHeuristic> held(made, false);
    made->SetSourceSettingName(sourceSettingName);
    setValueHeuristics_.push_back(std::move(held));
    return made;
}

// Runs the heuristics of one source in the order they were added. An exception from one of them
// ends the loop, and the later ones do not run.
void AJobSettings::RunSetValueHeuristics(AQVString const& sourceSettingName, ISettingValue const* previous,
                                         ISettingValue const* value)
{
    // A heuristic may add nothing to the list while it runs, but keep each
    // one alive for its own call.
    std::vector<ASharedObjectPtr<IJSSVHeuristic>> heuristics = setValueHeuristics_;
    for (auto const& heuristic : heuristics) {
        if (heuristic->GetSourceSettingName() == sourceSettingName) {
            heuristic->SetValue(previous, value);
        }
    }
}

// Applies every heuristic without any change having happened, which is why the same value is
// passed as previous and new. Each value is fetched just before its heuristic runs, so changes
// made by earlier ones are seen. A source that is missing or fails gives null.
void AJobSettings::RunAllSetValueHeuristics()
{
    std::vector<ASharedObjectPtr<IJSSVHeuristic>> heuristics = setValueHeuristics_;
    for (auto const& heuristic : heuristics) {
        ISettingValue* value = GetSettingValue(heuristic->GetSourceSettingName());
        heuristic->SetValue(value, value);
    }
}

// Goes by code name and not by object, so another setting of the same name leads to the vertex in
// charge of that name. Null and unknown settings throw.
AGraphVertex* AJobSettings::VertexOf(ISetting* setting) const
{
    if (setting == nullptr) {
        throw AQVBadParameterException();
    }
    auto found = names_.find(setting->GetCodeName());
    if (found == names_.end()) {
        throw AQVBadParameterException();
    }
    return found->second;
}

void AJobSettings::GetDependencies(ISetting* setting, std::vector<ISetting*>& out)
{
    // Looked up before the output is cleared, so a bad setting throws with the caller's list
    // unchanged.
    AGraphVertex* const vertex = VertexOf(setting);
    out.clear();
    for (AGraphEdge* edge : vertex->GetInEdges()) {
        out.push_back(SettingOf(edge->GetSource()));
    }
}

void AJobSettings::GetDependents(ISetting* setting, std::vector<ISetting*>& out)
{
    AGraphVertex* const vertex = VertexOf(setting);
    out.clear();
    // Follows outgoing edges, where GetDependencies follows incoming ones. With an edge from A to
    // B, B is a dependent of A and A is a dependency of B.
    for (AGraphEdge* edge : vertex->GetOutEdges()) {
        out.push_back(SettingOf(edge->GetTarget()));
    }
}

// Lets each selected setting read from the container, and afterwards raises its weight if its
// value changed. A skippable failure ends only that setting's read; any other stops the loop, and
// settings read before it keep their new values.
void AJobSettings::ReadFromContainer(ISettingsContainer* container, ISettingsSelector const* selector)
{
    for (ISetting* setting : SettingsInNameOrder()) {
        if (selector != nullptr && !selector->ShouldRead(this, setting)) {
            continue;
        }
        // Takes its own reference, since the read may replace the setting's value and the old one
        // is still needed for the comparison.
        ASharedObjectPtr<ISettingValue> before(setting->GetValue(), true);
        bool changed = false;
        try {
            IJobSettingsGateway* gateway = setting->GetJobSettingsGateway();
            if (gateway == nullptr) {
                continue;
            }
            ASharedObjectPtr<IJobSettingsGateway> held(gateway, false);
            gateway->ReadFromContainer(container);
            // Not reached when the read throws, so a skipped failure counts as unchanged and
            // leaves the weight alone.
            changed = !ASettingValueEqual()(before.Get(), setting->GetValue());
        } catch (AQVException const& failure) {
            if (!IsSkippableReadFailure(failure)) {
                throw;
            }
        } catch (std::exception const&) {
            throw;
        } catch (...) {
            throw AQVInternalException();
        }
        unsigned long containerWeight = 0;
        if (!setting->GetIntegerAttribute(AQVString("SettingContainerWeightKey"), containerWeight)) {
            containerWeight = 0;
        }
        // The weight only ever goes up here: with a container weight of 5, a weight of 3 becomes 5
        // and a weight of 7 stays. A missing attribute counts as 0 and so raises nothing.
        if (changed && setting->GetWeight() < containerWeight) {
            setting->SetWeight(containerWeight);
        }
    }
}

// Writes each selected setting that is applicable. One that is not applicable is written only if
// reference values are given and its own value is present and differs from its reference.
void AJobSettings::WriteToContainer(ISettingsContainer* container, SettingChanges const* referenceValues,
                                    ISettingsSelector const* selector)
{
    for (ISetting* setting : SettingsInNameOrder()) {
        if (selector != nullptr && !selector->ShouldWrite(this, setting)) {
            continue;
        }
        if ((setting->GetEnabledState() & kNotApplicable) != 0) {
            ISettingValue* value = setting->GetValue();
            if (referenceValues == nullptr || value == nullptr) {
                continue;
            }
            auto reference = referenceValues->find(setting->GetCodeName());
            // A name without a reference counts as different, so the setting is written.
            if (reference != referenceValues->end() && ASettingValueEqual()(reference->second, value)) {
                continue;
            }
        }
        ASharedObjectPtr<IJobSettingsGateway> gateway(setting->GetJobSettingsGateway(), false);
        if (gateway) {
            gateway->WriteToContainer(container);
        }
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
