/*
 * Fills the value lists of the resolution settings from what the printer reports, instead of from
 * rules in the database. Initialize is reached through the factory under the name given in
 * Register, and is handed one setting at a time. It first gives the setting a placeholder, then
 * adds one case for each pair of paper type and print quality, with the resolution the printer
 * information returns for that pair. A printer that does not report resolutions gets the
 * placeholder alone, and the setting is marked as hidden.
 */
#include <printerdb/AJSResolutionInitFunction.h>

#include <printerdb/AJSInitFunctionFactory.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/EnabledState.h>
#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueFactory.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <string>

using namespace trvutils::codenames;
using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingValue;
using trvutils::SettingValueFactory;

namespace {

IJSInitFunction* CreateResolutionFunction()
{
    return ASharedObject<AJSResolutionInitFunction>::Create();
}

// One value as the only valid value and the pick.
trvutils::ValuePick<ISettingValue*> One(ISettingValue* value)
{
    trvutils::ValuePick<ISettingValue*> pick;
    pick.values.push_back(value);
    pick.pick = value;
    return pick;
}

// Until the parents' values select a case, the setting has one placeholder
// value of its class.
void SetPlaceholder(ISetting* setting, trvutils::ISettingConstructor* constructor)
{
    // The output resolution is held as text and the others as resolution values. The class name
    // set here has to match the kind of value that Initialize adds later for the same setting.
    if (setting->GetCodeName() != AQVString(kQVOutputResolution)) {
        ASharedObjectPtr<ISettingValue> value(SettingValueFactory::CreateResolution(PMResolution{0, 0}), false);
        constructor->SetDefaultValidValues(One(value.Get()));
        constructor->SetValueClassName(SettingValueFactory::GetResolutionClassName());
    } else {
        ASharedObjectPtr<ISettingValue> value(SettingValueFactory::CreateString(AQVString("dummy value")), false);
        constructor->SetDefaultValidValues(One(value.Get()));
        constructor->SetValueClassName(SettingValueFactory::GetStringClassName());
    }
}

// The setting's code name decides which query is made; the output resolution uses the CMY figure.
// Any other name gives 0 x 0.
PMResolution ResolutionFor(IPrinterInformation* info, AQVString const& name, AQVString const& media,
                           AQVString const& quality, AQVString const& pen)
{
    if (name == AQVString(kQVInputColorResolution))
        return info->GetInputResolutionFor(media, quality, pen);
    if (name == AQVString(kQVInputKResolution))
        return info->GetInputKResolutionFor(media, quality, pen);
    if (name == AQVString(kQVOutputResolution))
        return info->GetOutputCMYResolutionFor(media, quality, pen);
    return PMResolution{0, 0};
}

}  // namespace

bool AJSResolutionInitFunction::Register()
{
    // The string is the key under which the factory knows the function, so changing it breaks
    // lookups by the old name.
    return AJSInitFunctionFactory::Register("AJSResolutionInitFunction", &CreateResolutionFunction);
}

void AJSResolutionInitFunction::Initialize(ISetting* setting, trvutils::IJobSettings* jobSettings,
                                           IPrinterInformation* printerInfo)
{
    if (jobSettings == nullptr || setting == nullptr || printerInfo == nullptr)
        return;
    ASharedObjectPtr<trvutils::ISettingConstructor> constructor(setting->GetConstructor(), false);
    ASharedObjectPtr<trvutils::IGraphConstructor> graph(jobSettings->GetGraphConstructor(), false);
    if (!constructor || !graph)
        return;

    AQVString const name = setting->GetCodeName();
    if (!printerInfo->SupportsResolutionsReporting()) {
        // Hiding is done through the separate enabled-state setting, whose only valid value
        // becomes not applicable and hidden. If there is no such setting, only the placeholder is
        // stored.
        if (ISetting* enabledState = setting->GetEnabledStateSetting(true)) {
            ASharedObjectPtr<trvutils::ISettingConstructor> stateConstructor(enabledState->GetConstructor(), false);
            ASharedObjectPtr<ISettingValue> hidden(
                SettingValueFactory::CreateEnabledStateValue(trvutils::kNotApplicableHidden), false);
            stateConstructor->SetDefaultValidValues(One(hidden.Get()));
        }
        SetPlaceholder(setting, constructor.Get());
    } else {
        SetPlaceholder(setting, constructor.Get());
        ISetting* paperType = jobSettings->SettingFromCodeName(AQVString(kQVPaperType));
        ISetting* quality = jobSettings->SettingFromCodeName(AQVString(kQVPrintQuality));
        // Both parents must already be in the job settings, since every case added below is keyed
        // on their values.
        if (paperType == nullptr || quality == nullptr)
            throw trvutils::AQVInternalException(
                "Can not construct resolution setting because parent settings are missing in the graph.");
        NameSet media;
        printerInfo->GetPaperTypeNames(media);
        // The pen configuration is no parent of the setting, so all cases are computed for the
        // default one.
        AQVString const pen = printerInfo->GetDefaultPenConfiguration();
        // The qualities are asked per paper type, so only pairs the printer reports are tried: 2
        // paper types with 3 qualities each give at most 6 cases.
        for (AQVString const& mediaName : media) {
            NameSet qualities;
            printerInfo->GetPrintQualitiesForPaperType(mediaName, qualities);
            for (AQVString const& qualityName : qualities) {
                std::map<AQVString, ISettingValue*> parents;
                parents[AQVString(kQVPaperType)] = paperType->FindValueByCodeName(mediaName.GetCFString());
                parents[AQVString(kQVPrintQuality)] = quality->FindValueByCodeName(qualityName.GetCFString());
                // A case for a media type or quality the settings do not have
                // could never be selected.
                if (parents[AQVString(kQVPaperType)] == nullptr || parents[AQVString(kQVPrintQuality)] == nullptr)
                    continue;
                PMResolution const resolution = ResolutionFor(printerInfo, name, mediaName, qualityName, pen);
                ASharedObjectPtr<ISettingValue> value;
                if (name != AQVString(kQVOutputResolution)) {
                    value.Reset(SettingValueFactory::CreateResolution(resolution), false);
                } else {
                    // The reported text is looked up by quality and horizontal resolution. The
                    // cast drops any fraction, so 600.0 becomes "600" and not the "600.000000"
                    // that std::to_string gives for a double.
                    NameList axisValues{qualityName,
                                        AQVString(std::to_string(static_cast<long long>(resolution.hRes)).c_str())};
                    AQVString text;
                    printerInfo->GetReportedOutputResolution(mediaName, qualityName, axisValues, text);
                    value.Reset(SettingValueFactory::CreateString(text), false);
                }
                // Without a value no case is added, and the placeholder remains the answer for
                // that pair.
                if (value)
                    constructor->AddValidValues(parents, One(value.Get()));
            }
        }
    }
    // Both attributes are set whether or not the printer reports resolutions.
    setting->SetIntegerAttribute(AQVString("SettingTypeKey"), 0);
    setting->SetIntegerAttribute(AQVString("SettingContainerAccessKey"), 0);
}
