// Set-value heuristics: when a source setting changes, a target setting takes
// its default or the source's value, or paper type and paper source are kept
// from an impossible combination. Chains of heuristics that set each other's
// sources stop at a fixed depth and a fixed number of runs.
#ifndef JOBSETTINGS_AJSSETVALUEHEURISTICS_H
#define JOBSETTINGS_AJSSETVALUEHEURISTICS_H

#include "heuristics/AJSBaseHeuristic.h"
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// How many of these heuristics may run nested inside one another on a thread;
// a deeper one does nothing.
constexpr int kMaxSetValueHeuristicDepth = 32;
// How many of them may run in all below one outermost heuristic on a thread
// (heuristics that set each other's sources fan out); the ones past it do
// nothing.
constexpr int kMaxSetValueHeuristicRuns = 1024;

class TRV_EXPORT AJSSetValueSetDefaultHeuristic : public AJSSetValueHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;

protected:
    // Whether the target takes its default for the new value.
    virtual bool Applies(ISettingValue const* value) const;
    void SetTargetToDefault();
};

class TRV_EXPORT AJSSetValueSetDefaultRGBHeuristic : public AJSSetValueSetDefaultHeuristic {
protected:
    bool Applies(ISettingValue const* value) const override;
};

class TRV_EXPORT AJSSetValueSetDefaultNotGrayscaleHeuristic : public AJSSetValueSetDefaultHeuristic {
protected:
    bool Applies(ISettingValue const* value) const override;
};

class TRV_EXPORT AJSSetValueACMHeuristic : public AJSSetValueSetDefaultHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;

protected:
    bool Applies(ISettingValue const* value) const override;
};

class TRV_EXPORT AJSSetValueSetDefaultIfNotCustomHeuristic : public AJSSetValueSetDefaultHeuristic {
protected:
    bool Applies(ISettingValue const* value) const override;
};

class TRV_EXPORT AJSSetValueSameAsSourceHeuristic : public AJSSetValueSetDefaultHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;
};

class TRV_EXPORT AJSSetValueColorSyncAMCAutomaticHeuristic : public AJSSetValueHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;
};

class TRV_EXPORT AJSSetValuePaperSourceAutomaticHeuristic : public AJSSetValueHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;
};

class TRV_EXPORT AJSSetValuePaperTypeHagakiHeuristic : public AJSSetValueHeuristic {
public:
    void SetValue(ISettingValue const* previous, ISettingValue const* value) override;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
