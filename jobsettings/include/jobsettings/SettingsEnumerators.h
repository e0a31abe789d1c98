// Walks over the settings (name order) and the set-value heuristics (list
// order) of job settings; each enumerator keeps its job settings alive.
#ifndef JOBSETTINGS_SETTINGSENUMERATORS_H
#define JOBSETTINGS_SETTINGSENUMERATORS_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJSSVHeuristic;
class IJobSettings;
class ISetting;

class TRV_EXPORT ISettingsEnumerator {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Not retained; null after the last.
    virtual ISetting* Next() = 0;
    virtual ~ISettingsEnumerator();
};

class TRV_EXPORT ISetValueHeuristicsEnumerator {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual IJSSVHeuristic* Next() = 0;
    virtual ~ISetValueHeuristicsEnumerator();
};

// Chooses which settings a container operation writes or reads.
class TRV_EXPORT ISettingsSelector {
public:
    virtual bool ShouldWrite(IJobSettings* jobSettings, ISetting* setting) const = 0;
    virtual bool ShouldRead(IJobSettings* jobSettings, ISetting* setting) const = 0;
    virtual ~ISettingsSelector();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
