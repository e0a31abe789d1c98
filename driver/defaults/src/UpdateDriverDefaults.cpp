/*
 * Runs a model's PPD updaters once and uses their results twice: as stored driver defaults and as
 * values of the job settings. The results are collected in full first, then stored, then applied
 * one by one through Apply, and only the finished set of settings is validated.
 */
#include <defaults/DriverDefaults.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFactory.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDUpdaterRuns.h>
#include <printerdb/ADriverDefaults.h>
#include <trvutils/ASharedObject.h>

#include <memory>

using trvutils::AQVString;

namespace {

// Sets one job setting from one updater result. A key without a matching setting, or a text
// without a matching value, leaves the settings unchanged.
void Apply(trvutils::IJobSettings& settings, AQVString const& key, AQVString const& text)
{
    char const* bytes = key.GetUTF8String();
    std::string name = bytes != nullptr ? bytes : "";
    // Only a prefix at the very start counts: "DefaultABC" becomes "ABC", while "ABCDefault"
    // stays.
    if (name.rfind("Default", 0) == 0)
        name.erase(0, 7);
    trvutils::ISetting* setting = settings.SettingFromCodeName(AQVString(name.c_str()));
    if (setting == nullptr)
        return;
    trvutils::ISettingValue* value = nullptr;
    if (setting->GetValueClassName() == trvutils::SettingValueFactory::GetBooleanClassName()) {
        // Boolean values are found by comparison, not by code name; a text that does not equal
        // "True" looks for the false value.
        std::unique_ptr<trvutils::ISettingValueComparator> comparator(
            trvutils::SettingValueComparatorFactory::CreateBoolCmp(text == AQVString("True")));
        value = comparator != nullptr ? setting->FindValue(comparator.get()) : nullptr;
    } else {
        value = setting->FindValueByCodeName(text.GetCFString());
    }
    if (value != nullptr)
        setting->SetValue(value, true, false);
}

}  // namespace

bool UpdateDriverDefaults(AQVString const& deviceURI, AQVString const& model, IAttributeMgr* database,
                          trvutils::IJobSettings* settings)
{
    ASharedObjectPtr<PPDGeneration::IPPDPrinterInfo> info(
        PPDGeneration::IPPDPrinterInfo::Create(model, database, deviceURI), false);
    if (!info)
        return false;
    PPDGeneration::DriverDefaults results;
    PPDGeneration::RunUpdatersIntoDefaults(info.Get(), deviceURI, results);
    ADriverDefaults& defaults = ADriverDefaults::Instance();
    // The result of SetString is not looked at, so a pair the store refuses does not hold up the
    // others.
    for (auto const& [key, value] : results)
        defaults.SetString(key, value);
    if (settings == nullptr)
        return true;
    for (auto const& [key, value] : results)
        Apply(*settings, key, value);
    try {
        settings->MakeValid(true, false, nullptr);
    } catch (...) {
        // The job goes on with the settings as they are.
    }
    return true;
}
