/*
 * Selects the setting value that matches the running system's version. The version is turned into
 * a number, and code names made of "i" and that number are tried step by step until the setting
 * has one. The value found is kept and passed on by CopyFrom, so the search is not repeated after
 * a success.
 */
#include "heuristics/AJSGetValueMacOSVersionHeuristic.h"

#include "heuristics/HeuristicLookups.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <trvutils/SystemVersion.h>

#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using heuristics::Find;

namespace {

HeuristicRegistrar<AJSGetValueMacOSVersionHeuristic, IJSGVHeuristic> const
    registerVersion("AJSGetValueMacOSVersionHeuristic");

// Reads the version as hexadecimal digits and drops the lowest. For 0x1058, hi is 0x10, so major
// is 0 + 10 * 1 = 10 and the result is 10 * 10 + 5 = 105.
long long VersionNumber(unsigned long long version)
{
    unsigned long long const hi = version >> 8;
    unsigned long long const major = hi <= 0xF ? hi : (hi & 0xF) + 10 * (version >> 12);
    return static_cast<long long>(10 * major + ((version >> 4) & 0xF));
}

}  // namespace

void AJSGetValueMacOSVersionHeuristic::CopyFrom(IJSGVHeuristic const* other)
{
    AJSGetValueHeuristic::CopyFrom(other);
    if (auto const* same = dynamic_cast<AJSGetValueMacOSVersionHeuristic const*>(other)) {
        version_ = same->version_;
    }
}

void AJSGetValueMacOSVersionHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    if (!version_) {
        IJobSettings* jobSettings = GetJobSettings();
        ISetting* setting = Find(jobSettings, GetSettingName());
        if (setting == nullptr) {
            return;
        }
        long long n = VersionNumber(GetSystemVersion());
        // Numbers below 104 search upwards and the rest downwards: 102 tries i102, i103 and so on,
        // while 107 tries i107, i106 and so on.
        long long const step = n < 104 ? 1 : -1;
        // The search is bounded: a setting without a value of that form in
        // the search direction leaves the holder alone.
        for (int i = 0; i < kMaxSearchSteps && n >= 0; ++i, n += step) {
            AQVString const name(("i" + std::to_string(n)).c_str());
            if (ISettingValue* found = setting->FindValueByCodeName(name.GetCFString())) {
                version_.Reset(found, true);
                break;
            }
        }
        if (!version_) {
            return;
        }
    }
    value = version_;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
