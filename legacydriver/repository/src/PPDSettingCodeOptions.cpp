// Options of single job settings: optimisation and the further setting of
// the paper group, and grayscale quality with its black-only constraints.
#include <repository/AGenerator.h>

#include <legacyutility/SettingCodeNames.h>

#include <string>

namespace PPD {

using namespace classic;

void AGenerator::WriteOptimizationOption(AGroup& group) const
{
    // With both pointers null, the option takes the setting's code name as its keyword and the
    // translated user name as its text.
    WriteSetPageDeviceOption(group, kSettingOptimization, nullptr, nullptr, &OptimizationToCodeString,
                             &OptimizationToUserString);
}

void AGenerator::WriteSetting71Option(AGroup& group) const
{
    WriteJobSettingOption(group, 71);
}

void AGenerator::WriteGrayscaleOption(AGroup& group) const
{
    WriteSetPageDeviceOption(group, kSettingGrayscaleQuality, nullptr, nullptr, &GrayscaleQualityToCodeString,
                             &GrayscaleQualityToUserString);
    // The option writer returns silently when the job lacks this setting, so the setting is looked
    // up again and tested before its constraints are made.
    ASetting* const setting = fJobSettings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingGrayscaleQuality]));
    if (setting == nullptr)
        return;
    // The constraints are tied to the "black-only" value being valid for this model. If it is,
    // each paper type without black ink is refused together with it. The setting's code name is
    // the keyword the option was written under, since no other keyword was passed above.
    for (auto const& entry : setting->GetAllValidValues()) {
        if (GrayscaleQualityToCodeString(entry.second) != AQVString("black-only"))
            continue;
        for (APaperTypeUnique const& type : fPaperTypes)
            if (!type.GetBlackInk())
                group.AddConstraint(setting->GetCodeName(), AQVString("MediaType"), AQVString("black-only"),
                                    type.GetCodeName(), false);
    }
}

// The choice keyword is the enumerator's number in decimal, so an enumerator of value 2 gives "2".
// OptimizationToUserString makes the shown text the same way.
AQVString OptimizationToCodeString(ASettingValue const& value)
{
    return AQVString(std::to_string(static_cast<std::int32_t>(variant_cast<OptimizationOptions>(value))).c_str());
}

// Serves the option's choices and the search for "black-only", so both see the same keywords. An
// empty value raises an error here.
AQVString GrayscaleQualityToCodeString(ASettingValue const& value)
{
    if (value.empty())
        ThrowEmptyVariantCast();
    return ToCodeString(value);
}

// The fallback that UserText uses for a value without a described name; like the code converter,
// it refuses an empty value.
AQVString GrayscaleQualityToUserString(ASettingValue const& value)
{
    if (value.empty())
        ThrowEmptyVariantCast();
    return ToUserString(value);
}

}  // namespace PPD
