// The disc's printable ring: the clipping-diameters option, whose choice
// codes carry the default inner and outer diameters, and the attributes that
// state the default diameters.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDTemplate.h>

#include <trvutils/ASharedObject.h>

#include <string>

namespace PPDGeneration {

namespace {

// Fills the diameters into the choice code as each choice is added, then leaves the adding to the
// generic option generator.
class APPDClippingDiametersOptionGenerator : public APPDGenericOptionGenerator {
public:
    IPPDChoice* AddOptionChoice(IPPDOption* option, AQVString const& keyword, AQVString const& userText,
                                AQVString const& code, AQVString const& comment) override
    {
        IPPDPrinterInfo* info = GetContext()->GetPrinterInfo();
        int const inner = info->GetDefaultInnerDiameter();
        int const outer = info->GetDefaultOuterDiameter();
        // The arguments are positional, inner diameter first and outer second, so a template has
        // to use them in that order. Only the code is filled; keyword, user text and comment pass
        // through unchanged.
        AQVString const filled = FormatTemplateOrKeep(
            code, {TemplateArgument::Integer(inner), TemplateArgument::Integer(outer)}, "clipping-diameters code");
        return APPDGenericOptionGenerator::AddOptionChoice(option, keyword, userText, filled, comment);
    }
};

class APPDDefaultDiametersGenerator : public APPDGenericAttributesGenerator {
public:
    AQVString ComputeValue() override
    {
        AQVString const name = ComputeName();
        char const* text = name.GetUTF8String();
        // A std::string must not be built from a null pointer, so a name without text becomes an
        // empty string, matches neither test and takes the generic value.
        std::string const nameText = text != nullptr ? text : "";
        // Matching a part of the name lets one class serve both attributes, even when the name has
        // a prefix or suffix. An inner diameter of 20 gives the text "20".
        if (nameText.find("DefaultInnerDiameter") != std::string::npos) {
            return AQVString(std::to_string(GetContext()->GetPrinterInfo()->GetDefaultInnerDiameter()).c_str());
        }
        if (nameText.find("DefaultOuterDiameter") != std::string::npos) {
            return AQVString(std::to_string(GetContext()->GetPrinterInfo()->GetDefaultOuterDiameter()).c_str());
        }
        return APPDGenericAttributesGenerator::ComputeValue();
    }
};

// Registration happens while this constant is initialised, under strings that must match the class
// names used to look generators up.
[[maybe_unused]] bool const kClippingDiameterGeneratorsRegistered = [] {
    RegisterGenerator("APPDClippingDiametersOptionGenerator", &MakeGenerator<APPDClippingDiametersOptionGenerator>);
    RegisterGenerator("APPDDefaultDiametersGenerator", &MakeGenerator<APPDDefaultDiametersGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
