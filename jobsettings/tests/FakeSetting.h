// A setting with a fixed list of values and an effective value, for the
// text forms of setting values.
#ifndef JOBSETTINGS_TESTS_FAKESETTING_H
#define JOBSETTINGS_TESTS_FAKESETTING_H

#include "SettingStubs.h"

#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFString.h>

#include <vector>

namespace test_support {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Keeps a list of value pointers, a separate effective value and pointers to job settings and
// dependencies, and hands them back unchanged through the setting interface. A test fills it
// through the Add and Set methods and then passes it to the code that reads settings. The list and
// the effective value are independent: filling one does not change the other. Calls not overridden
// here get the neutral answers of StubSetting.
class FakeSetting : public StubSetting {
public:
    FakeSetting() = default;
    FakeSetting(char const* codeName, char const* valueClass) : codeName_(codeName), valueClass_(valueClass) {}
    FakeSetting(FakeSetting const&) = delete;
    FakeSetting& operator=(FakeSetting const&) = delete;
    // Each list entry and the effective value is released once, so a value used in both roles
    // needs two references.
    ~FakeSetting() override
    {
        for (trv::ISettingValue* value : values_.values) {
            value->Release();
        }
        if (effective_ != nullptr) {
            effective_->Release();
        }
    }

    long Retain() override { return ++count_; }
    // The count starts at 1, so one Release returns 0, yet nothing is deleted.
    long Release() override { return --count_; }  // lives on the stack in tests

    trv::AQVString GetCodeName() const override { return codeName_; }
    trv::AQVString GetValueClassName() const override { return valueClass_; }
    trv::IJobSettings* GetJobSettings() const override { return jobSettings_; }
    trv::ISettingValue* GetValue() override { return effective_; }
    // The comparison has no options set, so case matters. The first match wins and is returned
    // without a Retain; an effective value outside the list is not found.
    trv::ISettingValue* FindValueByCodeName(CFStringRef const& codeName) override
    {
        for (trv::ISettingValue* value : values_.values) {
            if (CFStringCompare(value->GetCodeName().GetCFString(), codeName, 0) == kCFCompareEqualTo) {
                return value;
            }
        }
        return nullptr;
    }
    trv::ValuePick<trv::ISettingValue*> const& GetAllValues(bool) override { return values_; }
    std::vector<trv::ISetting*> const& GetDependencies() override { return dependencies_; }

    // Takes over the caller's reference.
    void AddValue(trv::ISettingValue* value) { values_.values.push_back(value); }
    // No Retain here, while the destructor releases the pointer, so the caller gives up one
    // reference.
    void SetEffectiveValue(trv::ISettingValue* value) { effective_ = value; }
    void SetJobSettings(trv::IJobSettings* jobSettings) { jobSettings_ = jobSettings; }
    // The setting is neither retained nor released, so it has to outlive its use through this
    // fake.
    void AddDependency(trv::ISetting* setting) { dependencies_.push_back(setting); }

private:
    trv::AQVString codeName_;
    trv::AQVString valueClass_;
    trv::ValuePick<trv::ISettingValue*> values_;
    trv::ISettingValue* effective_ = nullptr;
    trv::IJobSettings* jobSettings_ = nullptr;
    std::vector<trv::ISetting*> dependencies_;
    long count_ = 1;
};

}  // namespace test_support

#endif
