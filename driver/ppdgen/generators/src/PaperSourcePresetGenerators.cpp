// Options and attributes that differ from the generic ones in one step: the
// paper-source option (a code per choice), installable options (offered
// while their job setting is enabled) and the printer presets.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDTemplate.h>

namespace PPDGeneration {

namespace {

// Fills two text arguments into the generic code, the option's keyword first and the choice's
// second. The code "%@=%@" for the option "InputSlot" and the choice "Tray1" becomes
// "InputSlot=Tray1".
class APPDPaperSourceOptionGenerator : public APPDGenericOptionGenerator {
public:
    AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword) override
    {
        AQVString const code = APPDGenericOptionGenerator::GetChoiceCode(option, value, keyword);
        // Without an option there is no first keyword to fill in, so the caller gets the code with
        // its conversions still in place.
        if (option == nullptr || code.IsEmpty()) {
            return code;
        }
        return FormatTemplateOrKeep(
            code, {TemplateArgument::Text(option->GetKeyword()), TemplateArgument::Text(keyword)}, "paper-source code");
    }
};

// Adds a condition to the generic test instead of replacing it. A setting that does not exist
// counts as not enabled, so the option is left out.
class APPDInstallableOptionGenerator : public APPDGenericOptionGenerator {
public:
    bool IsApplicable() override
    {
        if (!APPDGenericOptionGenerator::IsApplicable()) {
            return false;
        }
        IPPDSetting* setting = GetContext()->GetJobSettingsInfo()->GetSetting(GetSettingName());
        return setting != nullptr && setting->IsEnabled();
    }
};

// Copies the model's presets into the document. The list comes filled with objects this method
// must release, whether or not they were written.
class APPDPrinterPresetsGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        std::vector<IPPDAttribute*> presets;
        GetContext()->GetPrinterInfo()->GetPresets(presets);
        bool written = true;
        // Stops at the first preset that cannot be written; the releasing is therefore left to a
        // second loop, which goes through the whole list.
        for (std::size_t i = 0; i < presets.size() && written; ++i) {
            IPPDAttribute* preset = presets[i];
            if (preset == nullptr) {
                continue;
            }
            // The first preset is written field by field because that call takes a comment; the
            // others are handed over as whole objects.
            written = i == 0 ? WriteAttribute(preset->GetName(), preset->GetValue(), preset->GetSpec(),
                                              preset->GetUserText(), preset->GetValueKind(), ComputeComment())
                             : WriteAttributeObject(preset);
        }
        for (IPPDAttribute* preset : presets) {
            if (preset != nullptr) {
                preset->Release();
            }
        }
        return written;
    }
};

// Runs during static initialization; a generator class added to this file needs its own line here
// to be found by name.
[[maybe_unused]] bool const kPaperSourcePresetGeneratorsRegistered = [] {
    RegisterGenerator("APPDPaperSourceOptionGenerator", &MakeGenerator<APPDPaperSourceOptionGenerator>);
    RegisterGenerator("APPDInstallableOptionGenerator", &MakeGenerator<APPDInstallableOptionGenerator>);
    RegisterGenerator("APPDPrinterPresetsGenerator", &MakeGenerator<APPDPrinterPresetsGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
