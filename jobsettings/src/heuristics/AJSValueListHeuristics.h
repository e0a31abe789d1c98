// Heuristics that edit a setting's list of values before it is handed out:
// colour modes on newer systems, placeholder paper types, and the paper
// sources that can take a custom paper size.
#ifndef JOBSETTINGS_AJSVALUELISTHEURISTICS_H
#define JOBSETTINGS_AJSVALUELISTHEURISTICS_H

#include "heuristics/AJSBaseHeuristic.h"
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// On systems after 10.4, drops one "application-managed" when "colorsync" is offered.
class TRV_EXPORT AJSGAVVColorModesLeopardHeuristic : public AJSGetAllValidValuesHeuristic {
public:
    void Init(AQVString const& name, AQVString const& settingName, IJobSettings* jobSettings) override;
    void CopyFrom(IJSGAVVHeuristic const* other) override;
    void GetAllValidValues(ValuePick<ISettingValue*>& values) override;
    bool IsNewerSystem() const { return newerSystem_; }

private:
    bool newerSystem_ = false;
};

// Drop every value whose code name begins with "dummy-".
class TRV_EXPORT AJSGAVVPaperTypeHeuristic : public AJSGetAllValidValuesHeuristic {
public:
    void GetAllValidValues(ValuePick<ISettingValue*>& values) override;
};

class TRV_EXPORT AJSGVVPaperTypeHeuristic : public AJSGetValidValuesHeuristic {
public:
    void GetValidValues(ValuePick<ISettingValue*>& values) override;
};

// For a custom paper size, keeps the paper sources that can take it.
class TRV_EXPORT AJSGetValidValuesPaperSourceHeuristic : public AJSGetValidValuesHeuristic {
public:
    void CopyFrom(IJSGVVHeuristic const* other) override;
    void GetValidValues(ValuePick<ISettingValue*>& values) override;
    double GetTolerance() const { return tolerance_; }

protected:
    double tolerance_ = 1.0;
};

class TRV_EXPORT AJSGetValidValuesPaperSourceNoCoverHeuristic : public AJSGetValidValuesPaperSourceHeuristic {
public:
    AJSGetValidValuesPaperSourceNoCoverHeuristic() { tolerance_ = 0.0; }
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
