// The job settings implementation: the settings of one job in a dependency
// graph, with its client, builder and gateway faces. Private to the library.
#ifndef JOBSETTINGS_SRC_AJOBSETTINGS_H
#define JOBSETTINGS_SRC_AJOBSETTINGS_H

#include <jobsettings/AAdjacencyListGraph.h>
#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/IJobSettings.h>
#include "settings/ISettingsGateway.h"
#include <trvutils/ASharedObject.h>

#include <cstdint>
#include <map>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AFilterGraph;

class TRV_EXPORT AJobSettings : public IJobSettings, public IGraphConstructor, public ISettingsGateway {
public:
    AJobSettings();
    AJobSettings(AJobSettings const&) = delete;
    AJobSettings& operator=(AJobSettings const&) = delete;
    ~AJobSettings() override;

    // A new job settings object (the caller owns it) holding copies of the
    // source's settings, dependencies and set-value heuristics; the copied
    // settings and heuristics belong to the new object. What copying raises
    // passes on and no copy is left behind.
    static IJobSettings* Copy(AJobSettings& source);
    // The same number of settings, and each equal to the setting of its code
    // name in the other.
    bool operator==(AJobSettings const& other) const;
    bool operator!=(AJobSettings const& other) const { return !(*this == other); }

    IGraphConstructor* GetGraphConstructor() override;
    ISettingsGateway* GetSettingsGateway() override;
    bool Load(AUrl const& url) override;
    bool Save(AUrl const& url) override;
    ISettingsEnumerator* CreateSettingsEnumerator() override;
    ISetting* SettingFromCodeName(AQVString const& codeName) noexcept override;
    ISettingValue* GetSettingValue(AQVString const& codeName) noexcept override;
    bool MakeValid(bool quiet, bool respectLocks, IValidationObserver* observer) override;
    void ResetUnusedSettings() override;
    void WriteToContainer(ISettingsContainer* container, SettingChanges const* referenceValues,
                          ISettingsSelector const* selector) override;
    void ReadFromContainer(ISettingsContainer* container, ISettingsSelector const* selector) override;
    ISetValueHeuristicsEnumerator* CreateSetValueHeuristicsEnumerator() override;
    bool IsMutable() const override { return !immutable_; }
    void SetMutable() override;
    void SetImmutable() override;
    void AddSetting(ISetting* setting) override;
    void AddDependency(AQVString const& from, AQVString const& to) override;
    IJSSVHeuristic* AddSetValueHeuristic(ADictionary const& data, AQVString const& settingName) override;
    IJSSVHeuristic* AddSetValueHeuristic(AQVString const& className, AQVString const& sourceSettingName,
                                         AQVString const& settingName) override;
    void RunAllSetValueHeuristics() override;
    void GetDependencies(ISetting* setting, std::vector<ISetting*>& out) override;
    void GetDependents(ISetting* setting, std::vector<ISetting*>& out) override;
    void SetObserver(IValidationObserver* observer) override { observer_ = observer; }
    IValidationObserver* GetObserver() const override { return observer_; }
    void RunSetValueHeuristics(AQVString const& sourceSettingName, ISettingValue const* previous,
                               ISettingValue const* value) override;
    bool ResolveChanges(SettingChanges& changes, int respectLocks) override;
    void ApplyChanges(SettingChanges const& changes, bool quiet, int respectLocks) override;
    bool IsValid() override;

    // Settings in name order and set-value heuristics in list order, for
    // the enumerators.
    std::vector<ISetting*> SettingsInNameOrder() const;
    std::vector<IJSSVHeuristic*> SetValueHeuristics() const;

    // Largest number of arrangements the cycle searches of one resolution
    // try in all before they give up with no solution.
    static std::uint64_t const kCycleSearchBudget = 20000;

private:
    using Assignment = std::map<AGraphVertex*, ISettingValue*>;

    static ISetting* SettingOf(AGraphVertex const* vertex);
    // The vertex of a setting of these settings; raises AQVBadParameterException
    // for null or a setting they do not hold.
    AGraphVertex* VertexOf(ISetting* setting) const;
    void CheckMutable() const;
    void CopyFrom(AJobSettings& source);
    void BuildPlan();
    void ClearOverrides();
    // `work` counts the arrangements tried, across the calls of one resolution.
    Assignment SearchCycle(AFilterGraph& view, std::uint64_t& work);
    bool TrySubset(AFilterGraph& view, std::vector<AGraphVertex*> const& subset, Assignment& assignment,
                   std::uint64_t& work);

    AAdjacencyListGraph graph_;
    std::map<AQVString, AGraphVertex*> names_;
    bool immutable_ = false;
    AAdjacencyListGraph componentGraph_;
    std::vector<AGraphVertex*> componentOrder_;
    std::vector<std::vector<AGraphVertex*>> components_;
    std::vector<ASharedObjectPtr<IJSSVHeuristic>> setValueHeuristics_;
    IValidationObserver* observer_ = nullptr;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
