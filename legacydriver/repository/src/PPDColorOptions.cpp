// The colour group's adjustment options (saturation, brightness, colour
// tone), built from the job settings' description, and the installed-pen
// option.
#include <repository/AGenerator.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>
#include <legacyutility/SettingCodeNames.h>
#include <legacyutility/SettingValueTraits.h>

#include <ppdmodel/PPDValueBuilders.h>
#include <ppdmodel/PPDValues.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <algorithm>
#include <string>

namespace PPD {

using namespace classic;

namespace {

// The setting's node of the job settings' description.
AAttribute& SettingDescription(classic::IPrinterInformation& info, std::size_t code)
{
    // The path has two steps, "job-settings" and then the setting's code name, so the code must be
    // a valid index into kSettingCodeNames.
    AAttributePath path("job-settings");
    path.AddPathComponent(AQVString(kSettingCodeNames[code]));
    return *info.GetModelAttribute()->GetRelativeChild(path, true);
}

// The text up to its first blank, tab or line feed.
AQVString FirstWord(AQVString const& text)
{
    char const* const utf8 = text.GetUTF8String();
    // A null text becomes an empty word, since a std::string must not be built from a null
    // pointer.
    std::string word = utf8 != nullptr ? utf8 : "";
    // Without a separator find_first_of gives npos and the whole text is kept; a text that starts
    // with a blank gives an empty word.
    word = word.substr(0, word.find_first_of(" \t\n"));
    return AQVString(word.c_str());
}

}  // namespace

void AGenerator::AddColorAdjustmentOptions(AGroup& group) const
{
    // The colour modes in which only the default adjustment may be chosen; AddJobSettingOption
    // refuses every other choice with them. With neither mode present the list is empty and no
    // constraint is added.
    std::vector<AQVString> targets;
    if (fHasGrayscale)
        targets.emplace_back("grayscale");
    if (fHasColorSync)
        targets.emplace_back("colorsync");
    if (fPrinterInformation->SupportsSaturation())
        AddJobSettingOption(group, SettingDescription(*fPrinterInformation, kSettingSaturation), "Saturation", targets);
    if (fPrinterInformation->SupportsBrightness())
        AddJobSettingOption(group, SettingDescription(*fPrinterInformation, kSettingBrightness), "Brightness", targets);
    if (fPrinterInformation->SupportsColorTone())
        AddJobSettingOption(group, SettingDescription(*fPrinterInformation, kSettingColorTone), "Color Tone", targets);
}

// Writes one adjustment as an option in three steps: find the default among the possible values,
// add the choices, then bar the choices other than the default from the given colour modes.
void AGenerator::AddJobSettingOption(AGroup& group, AAttribute& description, char const* translationKey,
                                     std::vector<AQVString> const& colorModes) const
{
    AAttribute& possible = *description.GetNamedChild(AQVString("possible-values"), true);
    AQVString const keyword = description.GetName();
    AUI& block = *group.AddUI(AWord(keyword, Translate(translationKey)), AUI::kAutomatic);

    // The default is given as the name of a child of possible-values, while the choices are
    // written with the children's texts, so the name has to be looked up first.
    AQVString const defaultName =
        FirstWord(description.GetNamedChild(AQVString("default-value"), true)->GetValueText(true));
    std::vector<AAttribute*> values;
    possible.GetChildrenByOrder(values);
    std::size_t at = 0;
    while (at < values.size() && !(values[at]->GetName() == defaultName))
        ++at;
    // Also catches an empty list, so from here on there is at least one value and the subtraction
    // from count cannot wrap.
    if (at == values.size())
        throw AQVException(TamselError(-1), "Invalid format of Job Setting.", 0, nullptr);
    AQVString const defaultText = values[at]->GetValueText(true);
    block.SetDefaultChoice(AWord(defaultText, AQVString()));

    std::vector<AQVString> choices;
    auto const add = [&](AQVString const& option, AQVString const& translation) {
        block.AddDefaultChoice(AInvocationHelper(keyword, option), AWord(option, translation), false);
        choices.push_back(option);
    };
    std::size_t const count = values.size();
    // True when as many values lie before the default as after it. With 21 values and the default
    // at 10, step is 2 and reach is 5, so the values at 0, 2, up to 20 are offered, labelled -5 to
    // 5.
    if (at == count - 1 - at) {
        // An odd number of values with the default in the middle: a scale
        // of at most eleven steps, labelled by their distance from it.
        std::size_t step = at / 5;
        // With fewer than five values on each side the division gives 0, which would make the next
        // division fail. Seven values with the default at 3 give step 1 and labels -3 to 3.
        if (step == 0)
            step = 1;
        // Rounded down, so the indexes stay inside the list and values at the ends can drop out:
        // with the default at 11, step is 2, reach is 5, and the values at 1 to 21 are used. The
        // default itself is met at k = 0.
        long const reach = static_cast<long>(at / step);
        for (long k = -reach; k <= reach; ++k)
            add(values[static_cast<std::size_t>(static_cast<long>(at) + static_cast<long>(step) * k)]->GetValueText(
                    true),
                AQVString(std::to_string(k).c_str()));
    } else {
        // Without a central default there is no distance to count, so each value is offered under
        // the translation of its own text.
        for (AAttribute* value : values) {
            AQVString const text = value->GetValueText(true);
            add(text, Translate(text));
        }
    }
    for (AQVString const& choice : choices) {
        // The default stays allowed in each colour mode, so a job that leaves the adjustment alone
        // meets no constraint.
        if (choice == defaultText)
            continue;
        for (AQVString const& mode : colorModes)
            group.AddConstraint(keyword, AQVString("TRVColorMode"), choice, mode, false);
    }
}

void AGenerator::AddPenConfigOption(AGroup& group) const
{
    std::vector<AEnumeratedValueType<InstalledPensType>> pens;
    AAttributePath path("other-printer-settings");
    path.AddPathComponent(AQVString("TRVPenConfigOptions"));
    // The model's own list of pens comes first; the general pen configurations serve only when the
    // model has no such node.
    if (AAttribute* const node = fPrinterInformation->GetModelAttribute()->GetRelativeChildNoThrow(path, true)) {
        std::vector<AAttribute*> children;
        node->GetChildrenByOrder(children);
        bool hasDefault = false;
        std::vector<AQVString> seen;
        for (AAttribute* child : children) {
            AQVString const name = child->GetName();
            if (name == AQVString(PrinterInfoDefs::kDefaultTagAttr)) {
                if (!hasDefault) {
                    // The default names one of the node's own entries.
                    node->GetRelativeChild(AAttributePath(child->GetValueText(true)), true);
                    hasDefault = true;
                }
                // The default tag is a reference to a pen and no pen itself, so it never becomes a
                // choice.
                continue;
            }
            // Of several entries with the same name the first is kept.
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            AEnumeratedValueType<InstalledPensType> pen;
            // The number passed is the pen's position among those kept, so the default tag and
            // repeated names leave no gaps.
            SettingValueTraits<AEnumeratedValueType<InstalledPensType>>::FromAttribute(
                pen, *child, static_cast<std::uint32_t>(pens.size()));
            pens.push_back(pen);
        }
        if (!hasDefault)
            throw AQVInternalException("No default found.", 0, nullptr);
    } else {
        pens = fPrinterInformation->GetPenConfigurations().values;
    }

    AUI& block = *group.AddUI(AWord("TRVPenConfig", Translate("Installed Pen")), AUI::kPickOne);
    // "None", shown as Automatic, is the option's default whichever pen the model's node names as
    // its own.
    block.AddDefaultChoice(AInvocationHelper(AQVString("TRVPenConfig"), AQVString("None")),
                           AWord("None", Translate("Automatic")), true);
    for (AEnumeratedValueType<InstalledPensType> const& pen : pens)
        block.AddDefaultChoice(AInvocationHelper(AQVString("TRVPenConfig"), pen.GetCodeName()),
                               AWord(pen.GetCodeName(), Translate(pen.GetUserName())), false);
    // The constraint names no particular pen choice, and it is written for each colour mode except
    // colorsync.
    for (AEnumeratedValueType<ColorOptions> const& mode : fColorOptions)
        if (!(mode.GetCodeName() == AQVString("colorsync")))
            group.AddConstraint(AQVString("TRVColorMode"), AQVString("TRVPenConfig"), mode.GetCodeName(), AQVString(),
                                false);
}

}  // namespace PPD
