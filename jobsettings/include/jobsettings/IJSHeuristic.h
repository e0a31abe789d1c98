// Heuristics: small named rule objects that adjust what a setting reports or
// does. One root interface and five kinds, each with its work operation.
#ifndef JOBSETTINGS_IJSHEURISTIC_H
#define JOBSETTINGS_IJSHEURISTIC_H

#include <jobsettings/ValuePick.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJobSettings;
class ISettingValue;

class TRV_EXPORT IJSHeuristic {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    // The name is the registered class name.
    virtual void SetName(AQVString const& name) = 0;
    virtual AQVString GetName() const = 0;
    // The setting the heuristic serves (of a set-value heuristic: its target).
    virtual void SetSettingName(AQVString const& name) = 0;
    virtual AQVString GetSettingName() const = 0;
    virtual void SetJobSettings(IJobSettings* jobSettings) = 0;
    virtual IJobSettings* GetJobSettings() const = 0;
    // The stored form, keyed "HeuristicName" and whatever the class adds.
    virtual ADictionary ToDictionary() const = 0;
    virtual void FromDictionary(ADictionary const& data) = 0;

    virtual ~IJSHeuristic();
};

// Get value: may replace the value in the holder.
class TRV_EXPORT IJSGVHeuristic : public IJSHeuristic {
public:
    virtual void GetValue(ASharedObjectPtr<ISettingValue>& value) = 0;
    ~IJSGVHeuristic() override;
};

// Get valid values: may edit the valid values and their default.
class TRV_EXPORT IJSGVVHeuristic : public IJSHeuristic {
public:
    virtual void GetValidValues(ValuePick<ISettingValue*>& values) = 0;
    ~IJSGVVHeuristic() override;
};

// Get all valid values: may edit the list of all values.
class TRV_EXPORT IJSGAVVHeuristic : public IJSHeuristic {
public:
    virtual void GetAllValidValues(ValuePick<ISettingValue*>& values) = 0;
    ~IJSGAVVHeuristic() override;
};

// Read from container: may replace the value read, or empty the holder so
// that nothing is taken.
class TRV_EXPORT IJSRFCHeuristic : public IJSHeuristic {
public:
    virtual void ReadFromContainer(ASharedObjectPtr<ISettingValue>& value) = 0;
    ~IJSRFCHeuristic() override;
};

// Set value: runs after its source setting's value was set.
class TRV_EXPORT IJSSVHeuristic : public IJSHeuristic {
public:
    virtual void SetValue(ISettingValue const* previous, ISettingValue const* value) = 0;
    virtual void SetSourceSettingName(AQVString const& name) = 0;
    virtual AQVString GetSourceSettingName() const = 0;
    virtual void SetTargetSettingName(AQVString const& name) = 0;
    virtual AQVString GetTargetSettingName() const = 0;
    ~IJSSVHeuristic() override;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
