// The builder face of job settings: settings, dependencies and set-value
// heuristics, between SetMutable and SetImmutable.
#ifndef JOBSETTINGS_IGRAPHCONSTRUCTOR_H
#define JOBSETTINGS_IGRAPHCONSTRUCTOR_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJSSVHeuristic;
class ISetValueHeuristicsEnumerator;
class ISetting;

class TRV_EXPORT IGraphConstructor {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual ISetValueHeuristicsEnumerator* CreateSetValueHeuristicsEnumerator() = 0;
    virtual void SetMutable() = 0;
    virtual void SetImmutable() = 0;
    // Takes over the caller's reference, as the job settings' own AddSetting does, so a caller
    // that goes on using the setting must retain it first.
    virtual void AddSetting(ISetting* setting) = 0;
    virtual IJSSVHeuristic* AddSetValueHeuristic(ADictionary const& data, AQVString const& settingName) = 0;
    // The source is the setting whose change runs the heuristic, and the last argument is the
    // target it serves. Both are plain strings, so swapping them still compiles.
    virtual IJSSVHeuristic* AddSetValueHeuristic(AQVString const& className, AQVString const& sourceSettingName,
                                                 AQVString const& settingName) = 0;
    // `from` is resolved before `to`: with ("A", "B"), A is settled first.
    virtual void AddDependency(AQVString const& from, AQVString const& to) = 0;

    virtual ~IGraphConstructor();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
