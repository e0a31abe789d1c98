// The photo-enhancement group and the cutter's option.
#include <repository/AGenerator.h>

#include <legacyutility/SettingCodeNames.h>

#include <ppdmodel/PPDValues.h>

namespace PPD {

using namespace classic;

namespace {

// Gives the enabled state of the setting at this position of kSettingCodeNames. A setting the job
// does not have reads as 0.
std::uint32_t EnabledState(AJobSettings& settings, std::size_t code)
{
    ASetting* const setting = settings.SettingFromCodeName(AQVString(kSettingCodeNames[code]));
    return setting != nullptr ? setting->GetEnabledState() : 0;
}

}  // namespace

void AGenerator::WriteDigitalPhotoGroup() const
{
    std::uint32_t const combined = EnabledState(*fJobSettings, 21);
    std::uint32_t const enhancement = EnabledState(*fJobSettings, 79);
    // Setting 21 governs the whole group: unless it is enabled and mutable, no group is written,
    // whatever the state of setting 79.
    if (combined != kSettingMutableEnabled)
        return;
    // A hidden setting 79 means the six separate settings are offered, in the order listed, with
    // 25 after 27. Otherwise 79 stands alone for them.
    if (enhancement == kSettingNotApplicableHidden) {
        AGroup group(AStringValue(AQVString("TRVDigitalPhoto"), Localize(AQVString("Lumessa Digital Photography"))));
        for (std::uint32_t code : {22u, 23u, 24u, 26u, 27u, 25u})
            WriteJobSettingOption(group, code);
        // The group is written last because it must hold its options by then.
        WriteGroup(group);
    } else {
        AGroup group(AStringValue(AQVString("TRVDigitalPhoto"), Localize(AQVString("QV Lumessa Technologies"))));
        WriteJobSettingOption(group, 79);
        WriteGroup(group);
    }
}

void AGenerator::WriteCutMediaOption(AGroup& group) const
{
    // A setting whose default is no boolean leaves the block without
    // choices, and the next writer goes on.
    try {
        ASetting* const setting = fJobSettings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingCutMedia]));
        // This return comes before the block is created, so without the setting the option is
        // absent altogether.
        if (setting == nullptr)
            return;
        AUI& block = *group.AddUI(AWord("CutMedia", Localize(AQVString("Cut Media"))), AUI::kPickOne);
        bool const noCut = variant_cast<bool>(setting->GetDefaultValue());
        block.SetDefaultChoice(AWord(noCut ? "None" : "EndOfJob", AQVString()));
        // Both choices carry the same blank invocation and differ only in name and label.
        AInvocationValue const blank(" ");
        block.AddDefaultChoice(blank, AWord("None", Localize(AQVString("Off"))), false);
        block.AddDefaultChoice(blank, AWord("EndOfJob", Localize(AQVString("On"))), false);
    } catch (...) {
    }
}

}  // namespace PPD
