// Get-value heuristics for borderless printing: the physical paper size of a
// custom size without dimensions, and the borderless counterpart (analog) of
// the selected paper size.
#ifndef JOBSETTINGS_AJSBORDERLESSHEURISTICS_H
#define JOBSETTINGS_AJSBORDERLESSHEURISTICS_H

#include "heuristics/AJSBaseHeuristic.h"
#include <trvutils/TRVExport.h>

#include <map>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Finds, and remembers for the last paper size, the borderless analog among
// the values of "QVPaperInfo".
class TRV_EXPORT ABorderlessAnalogCache {
public:
    // The analog (the caller owns a reference) or null; AQVNotFoundException
    // when "QVPaperInfo" is missing.
    ISettingValue* FindAnalog(ISettingValue const* paperSize, IJobSettings* jobSettings);
    void SetSkipEdgeToEdge(bool skip) { skipEdgeToEdge_ = skip; }
    // How many searches ran (for checking the cache).
    unsigned long GetSearchCount() const { return searches_; }

private:
    ASharedObjectPtr<ISettingValue> lastPaperSize_;
    ASharedObjectPtr<ISettingValue> analog_;
    bool skipEdgeToEdge_ = false;
    unsigned long searches_ = 0;
};

class TRV_EXPORT AJSGetValuePhysicalPaperSizeHeuristic : public AJSGetValueHeuristic {
public:
    void GetValue(ASharedObjectPtr<ISettingValue>& value) override;
};

class TRV_EXPORT AJSGetValueBorderlessPaperSizeHeuristic : public AJSGetValueHeuristic {
public:
    ADictionary ToDictionary() const override;
    void FromDictionary(ADictionary const& data) override;
    void CopyFrom(IJSGVHeuristic const* other) override;
    void GetValue(ASharedObjectPtr<ISettingValue>& value) override;
    bool GetSkipEdgeToEdge() const { return skipEdgeToEdge_; }
    ABorderlessAnalogCache const& GetCache() const { return cache_; }

private:
    ABorderlessAnalogCache cache_;
    bool skipEdgeToEdge_ = false;
};

// The manual-borderless status of the selected physical paper size: 1 the
// paper is itself borderless, 2 manual borderless is not possible, 3 an analog
// exists, 0 no job settings.
class TRV_EXPORT AJSGetManualBorderlessStatusHeuristic : public AJSGetValueHeuristic {
public:
    void GetValue(ASharedObjectPtr<ISettingValue>& value) override;
    long long ComputeStatus();

private:
    ABorderlessAnalogCache cache_;
    std::map<long long, ASharedObjectPtr<ISettingValue>> statusValues_;
};

// Whether the selected physical paper size has a borderless analog, as the
// true or false value of its own boolean setting.
class TRV_EXPORT AJSGetValueHasBorderlessAnalogHeuristic : public AJSGetValueHeuristic {
public:
    void GetValue(ASharedObjectPtr<ISettingValue>& value) override;

private:
    ABorderlessAnalogCache cache_;
    ASharedObjectPtr<ISettingValue> trueValue_;
    ASharedObjectPtr<ISettingValue> falseValue_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
