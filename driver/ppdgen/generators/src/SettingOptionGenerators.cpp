// Options whose choices, codes, defaults or applicability need more than an
// entry spells out: colour models and resolutions of the model, duplexing,
// media types, output modes and the image-enhancement options.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDTemplate.h>

#include <jobsettings/SettingCodeNames.h>

#include <initializer_list>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

// An absent attribute and one stored as 0 look the same to the caller.
std::int64_t IntAttribute(IPPDSettingValue* value, char const* key)
{
    std::int64_t number = 0;
    return value->GetIntAttribute(AQVString(key), number) ? number : 0;
}

// The code filled with the value's integer attributes (0 for one it lacks);
// without option, code or value the code itself.
AQVString IntegersCode(AQVString const& code, IPPDOption* option, IPPDSettingValue* value,
                       std::initializer_list<char const*> keys, char const* what)
{
    if (option == nullptr || code.IsEmpty() || value == nullptr) {
        return code;
    }
    // The keys' order is the order in which the code's conversions take them, so it must match the
    // template. A code with fewer conversions ignores the last keys; one with more is left
    // unformatted.
    std::vector<TemplateArgument> arguments;
    for (char const* key : keys) {
        arguments.push_back(TemplateArgument::Integer(IntAttribute(value, key)));
    }
    return FormatTemplateOrKeep(code, arguments, what);
}

// Takes its choices from the printer info instead of a job setting and prefers a fixed default
// over the generic one.
class APPDColorModelOptionGenerator : public APPDGenericOptionGenerator {
public:
    void GetChoiceValues(SettingValueList& values) override
    {
        values = GetContext()->GetPrinterInfo()->GetColorModels();
    }

    AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword) override
    {
        // An attribute that is missing from a colour model is filled in as 0, so the code is still
        // complete.
        return IntegersCode(APPDGenericOptionGenerator::GetChoiceCode(option, value, keyword), option, value,
                            {"cupsColorOrder", "cupsColorSpace", "cupsBitsPerColor"}, "colour-model code");
    }

    AQVString ComputeDefaultChoice(IPPDOption* option) override
    {
        // The generic answer is used only if the option has neither keyword. "RGB" is tried before
        // "Gray", so an option with "Gray" and "CMYK" defaults to "Gray". The option must not be
        // null and must already have its choices, as they are searched here.
        AQVString const generic = APPDGenericOptionGenerator::ComputeDefaultChoice(option);
        for (char const* preferred : {"RGB", "Gray"}) {
            if (option->FindChoice(AQVString(preferred)) != nullptr) {
                return AQVString(preferred);
            }
        }
        return generic;
    }
};

// Offers the resolutions the printer info lists. For a value of 600 by 1200, a code with "[%d %d]"
// becomes "[600 1200]", horizontal first.
class APPDResolutionOptionGenerator : public APPDGenericOptionGenerator {
public:
    void GetChoiceValues(SettingValueList& values) override
    {
        values = GetContext()->GetPrinterInfo()->GetResolutions();
    }

    AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword) override
    {
        return IntegersCode(APPDGenericOptionGenerator::GetChoiceCode(option, value, keyword), option, value,
                            {"horizontal-resolution", "vertical-resolution"}, "resolution code");
    }

    // Relabels whichever choice comes first, so the order of GetResolutions decides which one
    // users see as "Automatic". Only the user text is set. An option without choices is left alone
    // and still succeeds.
    bool FinishOption(IPPDOption* option) override
    {
        if (option != nullptr && !option->GetChoices().empty() && option->GetChoices().front() != nullptr) {
            option->GetChoices().front()->SetUserText(AQVString("Automatic"));
        }
        return true;
    }
};

// Duplexing support of the printer is the sole condition; unlike the other overrides of this test
// here, it does not consult the generic one.
class APPDDuplexOptionGenerator : public APPDGenericOptionGenerator {
public:
    bool IsApplicable() override { return GetContext()->GetPrinterInfo()->SupportsAutoDuplex(); }
};

// The code of media types and output modes: the option's and the choice's
// keywords filled into the entry's code.
AQVString KeywordsCode(AQVString const& code, IPPDOption* option, AQVString const& keyword)
{
    // An empty code stays empty, which FinishOption of the media types relies on to notice that
    // there is no code for its extra choice.
    if (option == nullptr || code.IsEmpty()) {
        return code;
    }
    return FormatTemplateOrKeep(code, {TemplateArgument::Text(option->GetKeyword()), TemplateArgument::Text(keyword)},
                                "choice code");
}

// Besides the setting's own media types, models that support custom media get one more choice,
// added once the option is being finished.
class APPDMediaTypeOptionGenerator : public APPDGenericOptionGenerator {
public:
    AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword) override
    {
        return KeywordsCode(APPDGenericOptionGenerator::GetChoiceCode(option, value, keyword), option, keyword);
    }

    bool FinishOption(IPPDOption* option) override
    {
        // No option, or no support for custom media, means there is nothing to add, and that is
        // success.
        if (option == nullptr || !GetContext()->GetJobSettingsInfo()->IsCustomMediaSupported()) {
            return true;
        }
        AQVString const custom("custom");
        // No setting value stands behind this choice, so null is passed. Calling the override
        // above fills in the keywords just as for the other choices, with "custom" as the second
        // one.
        AQVString const code = GetChoiceCode(option, nullptr, custom);
        // A custom choice without code is treated as a failure, not added as one that does
        // nothing.
        if (code.IsEmpty()) {
            return false;
        }
        return AddOptionChoice(option, custom, custom, code, AQVString()) != nullptr;
    }
};

// Fills its codes as the media types do, but its default depends on another setting.
class APPDOutputModeOptionGenerator : public APPDGenericOptionGenerator {
public:
    AQVString GetChoiceCode(IPPDOption* option, IPPDSettingValue* value, AQVString const& keyword) override
    {
        return KeywordsCode(APPDGenericOptionGenerator::GetChoiceCode(option, value, keyword), option, keyword);
    }

    AQVString ComputeDefaultChoice(IPPDOption*) override
    {
        // The default is found in two steps: the default paper type's code name, then the print
        // quality the printer info gives for that paper. Changing the default paper type can thus
        // change the default output mode. The generic default is not consulted.
        AQVString const paperType =
            GetContext()->GetJobSettingsInfo()->GetDefaultValueCodeName(AQVString(kQVPaperType));
        return GetContext()->GetPrinterInfo()->GetDefaultPrintQualityForPaperType(paperType);
    }
};

// Offered only if the generic test passes and the manual imaging mode applies to the model.
class APPDSimpleImageEnhancementOptionGenerator : public APPDGenericOptionGenerator {
public:
    bool IsApplicable() override
    {
        return APPDGenericOptionGenerator::IsApplicable() &&
            GetContext()->GetJobSettingsInfo()->IsImagingModeManualApplicable();
    }
};

// Needs the manual imaging mode too, but is withheld where simple image enhancement applies, so a
// change to that answer in the job settings also decides whether this option appears.
class APPDDigitalPhotoOptionGenerator : public APPDGenericOptionGenerator {
public:
    bool IsApplicable() override
    {
        IPPDJobSettingsInfo* settings = GetContext()->GetJobSettingsInfo();
        return APPDGenericOptionGenerator::IsApplicable() && settings->IsImagingModeManualApplicable() &&
            !settings->IsSimpleImageEnhancementApplicable();
    }
};

// Depends on a value of another setting: without "grayscale" among the colour modes the option is
// left out, even if the generic test passes.
class APPDGrayscaleModeOptionGenerator : public APPDGenericOptionGenerator {
public:
    bool IsApplicable() override
    {
        return APPDGenericOptionGenerator::IsApplicable() &&
            GetContext()->GetJobSettingsInfo()->FindSettingValue(AQVString(kTRVColorMode), AQVString("grayscale")) !=
            nullptr;
    }
};

// Registers the option generators during static initialization under the strings given here. The
// KeywordsCode and IntegersCode helpers need no entry, as the classes call them directly.
[[maybe_unused]] bool const kSettingOptionGeneratorsRegistered = [] {
    RegisterGenerator("APPDColorModelOptionGenerator", &MakeGenerator<APPDColorModelOptionGenerator>);
    RegisterGenerator("APPDResolutionOptionGenerator", &MakeGenerator<APPDResolutionOptionGenerator>);
    RegisterGenerator("APPDDuplexOptionGenerator", &MakeGenerator<APPDDuplexOptionGenerator>);
    RegisterGenerator("APPDMediaTypeOptionGenerator", &MakeGenerator<APPDMediaTypeOptionGenerator>);
    RegisterGenerator("APPDOutputModeOptionGenerator", &MakeGenerator<APPDOutputModeOptionGenerator>);
    RegisterGenerator("APPDSimpleImageEnhancementOptionGenerator",
                      &MakeGenerator<APPDSimpleImageEnhancementOptionGenerator>);
    RegisterGenerator("APPDDigitalPhotoOptionGenerator", &MakeGenerator<APPDDigitalPhotoOptionGenerator>);
    RegisterGenerator("APPDGrayscaleModeOptionGenerator", &MakeGenerator<APPDGrayscaleModeOptionGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
