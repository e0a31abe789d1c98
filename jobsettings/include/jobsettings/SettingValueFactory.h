// Creation of setting values by registered class name, from attributes, from
// a decoder, from the Core Foundation representation, from a text form for a
// setting, and through typed shortcuts. Every creating function returns a
// new value whose one reference the caller owns, or null.
#ifndef JOBSETTINGS_SETTINGVALUEFACTORY_H
#define JOBSETTINGS_SETTINGVALUEFACTORY_H

#include <jobsettings/EnabledState.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <PrintCore/PMDefinitions.h>

#include <string>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ADictionary;
class ISetting;
class ISettingValue;
class ISettingValueDecoder;

class TRV_EXPORT SettingValueFactory {
public:
    // A creator returns a new value with count 1, or null.
    using Creator = ISettingValue* (*)();

    // Keeps the first registration of a name; answers whether it inserted.
    static bool RegisterClass(std::string const& name, Creator creator);
    static bool IsClassRegistered(std::string const& name);
    static void GetRegisteredClassNames(std::vector<std::string>& names);

    static AQVString GetEnabledStateClassName();
    static AQVString GetColorSyncProfileClassName();
    static AQVString GetPaperSourceClassName();
    static AQVString GetPaperTypeClassName();
    static AQVString GetPaperSizeClassName();
    static AQVString GetResolutionClassName();
    static AQVString GetStringClassName();
    static AQVString GetBooleanClassName();
    static AQVString GetIntegerClassName();

    // An unregistered name gives a plain ASettingValue.
    static ISettingValue* Create(AQVString const& className);
    static ISettingValue* CreateWithAttributes(AQVString const& className, ADictionary const& attributes);
    static ISettingValue* CreateFromDecoder(AQVString const& className, ISettingValueDecoder const* decoder);
    static ISettingValue* CreateFromCFRepresentation(AQVString const& className, void const* cf);
    static ISettingValue* CreateFromStringRepresentation(AQVString const& text, ISetting const* setting,
                                                         bool allowCustom);
    static ISettingValue* CreateEnabledStateValue(EnabledState state);
    static ISettingValue* CreateColorSyncProfileWithAttributes(ADictionary const& attributes);
    static ISettingValue* CreatePaperSourceWithAttributes(ADictionary const& attributes);
    static ISettingValue* CreatePaperTypeWithAttributes(ADictionary const& attributes);
    static ISettingValue* CreatePaperSizeWithAttributes(ADictionary const& attributes);
    static ISettingValue* CreateResolution(PMResolution const& resolution);
    static ISettingValue* CreateString(AQVString const& text);
    static ISettingValue* CreateBoolean(bool value);
    static ISettingValue* CreateInteger(long long value);
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
