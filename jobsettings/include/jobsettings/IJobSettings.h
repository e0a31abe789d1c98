// The settings of one print job: lookup by code name, values, validity,
// settings containers, load and save, and the building and resolution
// operations that its other two faces forward to.
#ifndef JOBSETTINGS_IJOBSETTINGS_H
#define JOBSETTINGS_IJOBSETTINGS_H

#include <jobsettings/SettingChanges.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AUrl;
class IGraphConstructor;
class IJSSVHeuristic;
class ISetValueHeuristicsEnumerator;
class ISetting;
class ISettingValue;
class ISettingsContainer;
class ISettingsEnumerator;
class ISettingsGateway;
class ISettingsSelector;
class IValidationObserver;

class TRV_EXPORT IJobSettings {
public:
    // A new empty job settings object the caller owns, or null.
    static IJobSettings* Create() noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;

    // Each retained for the caller.
    virtual IGraphConstructor* GetGraphConstructor() = 0;
    virtual ISettingsGateway* GetSettingsGateway() = 0;
    virtual bool Load(AUrl const& url) = 0;
    virtual bool Save(AUrl const& url) = 0;
    // A new enumerator (count 1) in name order, or null.
    virtual ISettingsEnumerator* CreateSettingsEnumerator() = 0;
    // The setting of that name, or null.
    virtual ISetting* SettingFromCodeName(AQVString const& codeName) noexcept = 0;
    virtual ISettingValue* GetSettingValue(AQVString const& codeName) noexcept = 0;
    // Resolves the settings and applies the change set; false when nothing
    // was found or the observer refused.
    virtual bool MakeValid(bool quiet, bool respectLocks, IValidationObserver* observer) = 0;
    virtual void ResetUnusedSettings() = 0;
    virtual void WriteToContainer(ISettingsContainer* container, SettingChanges const* referenceValues,
                                  ISettingsSelector const* selector) = 0;
    virtual void ReadFromContainer(ISettingsContainer* container, ISettingsSelector const* selector) = 0;

    virtual ~IJobSettings();

    virtual ISetValueHeuristicsEnumerator* CreateSetValueHeuristicsEnumerator() = 0;
    virtual bool IsMutable() const = 0;
    virtual void SetMutable() = 0;
    virtual void SetImmutable() = 0;
    // Takes over the caller's reference.
    virtual void AddSetting(ISetting* setting) = 0;
    // The first setting is resolved before the second.
    virtual void AddDependency(AQVString const& from, AQVString const& to) = 0;
    virtual IJSSVHeuristic* AddSetValueHeuristic(ADictionary const& data, AQVString const& settingName) = 0;
    virtual IJSSVHeuristic* AddSetValueHeuristic(AQVString const& className, AQVString const& sourceSettingName,
                                                 AQVString const& settingName) = 0;
    virtual void RunAllSetValueHeuristics() = 0;
    virtual void GetDependencies(ISetting* setting, std::vector<ISetting*>& out) = 0;
    virtual void GetDependents(ISetting* setting, std::vector<ISetting*>& out) = 0;
    virtual void SetObserver(IValidationObserver* observer) = 0;
    virtual IValidationObserver* GetObserver() const = 0;
    virtual void RunSetValueHeuristics(AQVString const& sourceSettingName, ISettingValue const* previous,
                                       ISettingValue const* value) = 0;
    // Computes a change set without keeping any change (mode 1 respects locks).
    virtual bool ResolveChanges(SettingChanges& changes, int respectLocks) = 0;
    // Applies a change set; with locks respected, a locked setting in it
    // raises AQVNotReadyException before anything changes.
    virtual void ApplyChanges(SettingChanges const& changes, bool quiet, int respectLocks) = 0;
    virtual bool IsValid() = 0;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
