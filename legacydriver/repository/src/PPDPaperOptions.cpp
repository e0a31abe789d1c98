// The everyday options of the paper group: media type, quality, colour
// mode, colour model, paper source, output bin and resolution, with the
// media types each paper source and size refuses.
#include <repository/AGenerator.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>
#include <legacyutility/SettingCodeNames.h>

#include <ppdmodel/PPDOutput.h>
#include <ppdmodel/PPDReplyLines.h>
#include <ppdmodel/PPDValueBuilders.h>
#include <ppdmodel/PPDValues.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace PPD {

using namespace classic;

namespace {

// A single space, the code of a choice that sets nothing on the page device. The colour mode's
// choices share it, whatever their code name.
AInvocationValue const kBlankInvocation(" ");

// One choice per value, keyed by its code name, shown by its translated
// user name.
template <class T, class MakeValue>
void AddChoices(AGenerator const& generator, AUI& block, std::vector<T> const& values, MakeValue const& makeValue)
{
    // The choices keep the order of the list. Each goes in with the default flag false, because
    // the callers name the default themselves through SetDefaultChoice.
    for (T const& value : values) {
        // One code serves as the choice's keyword and as the input of its PostScript code, so the
        // two cannot drift apart.
        AQVString const code = value.GetCodeName();
        block.AddDefaultChoice(makeValue(code), AWord(code, generator.Translate(value.GetUserName())), false);
    }
}

// The English text of a choice. The library holds some settings' values as
// plain text, their code names (the output bin's): such a value's text is the
// user name its description gives it, else what the converter makes of it.
AQVString UserText(ASetting const& setting, std::uint32_t valueRef, ASettingValue const& value, ValueConverter toUser)
{
    // The empty test has to come first: the type is read through the held value, and an empty
    // value holds none.
    if (!value.empty() && value.get()->getType() == TypeInfoOf<AQVString>()) {
        // The position of a value counts from 1 in the engine setting's full list, so valueRef 1
        // reads all[0]. A reference of 0, or one past the end, skips the lookup and falls through
        // to the converter.
        std::vector<ISettingValue*> const& all = setting.GetEngineSetting()->GetAllValues(false).values;
        if (valueRef >= 1 && valueRef <= all.size()) {
            // A description without a user name must not give a choice with no text, so an empty
            // name also goes on to the converter.
            AQVString const name = all[valueRef - 1]->GetUserName();
            if (!name.IsEmpty())
                return name;
        }
    }
    return toUser(value);
}

// Whole dots per inch.
AQVString Dots(double number)
{
    // Rounding to a whole number first keeps decimal points and exponents out of the text: 599.6
    // gives "600". The result ends up in keywords, in PostScript code and in shown text.
    std::ostringstream text;
    text << static_cast<long long>(std::llround(number));
    return AQVString(text.str().c_str());
}

// The choice keyword of a resolution: "600dpi", or "600x1200dpi" when the
// axes differ.
AQVString ResolutionName(std::pair<double, double> const& resolution)
{
    // The first number is the horizontal resolution and the second the vertical one. The pair 600,
    // 600 stops at "600" and becomes "600dpi"; 600, 1200 takes the branch and becomes
    // "600x1200dpi". The tolerance is the one FindResolution uses, so axes it would call equal get
    // one number.
    AQVString name = Dots(resolution.first);
    if (std::fabs(resolution.first - resolution.second) >= 0.0001)
        name = name + "x" + Dots(resolution.second);
    return name + "dpi";
}

}  // namespace

void AGenerator::AddMediaTypeOption(AGroup& group) const
{
    // AddUI hands back the block that now belongs to the group, so the choices added below land in
    // the group without a further step.
    AUI& block = *group.AddUI(AWord("MediaType", Translate("Paper Type")), AUI::kAutomatic);
    // The default is named by its code alone. Its shown text comes with the choice of the same
    // code that AddChoices adds.
    block.SetDefaultChoice(AWord(fDefaultPaperType.GetCodeName(), AQVString()));
    AddChoices(*this, block, fPaperTypes,
               [](AQVString const& code) { return AInvocationHelper(AQVString("MediaType"), code); });
}

void AGenerator::AddQualityOption(AGroup& group) const
{
    // A model without qualities gets no quality option.
    if (fPrintQualities.empty())
        return;
    AUI& block = *group.AddUI(AWord("OutputMode", Translate("Quality")), AUI::kAutomatic);
    // The first quality in the list is the default, so reordering fPrintQualities changes what a
    // new queue prints with. The empty test above must stay ahead of front(), which needs at least
    // one element.
    block.SetDefaultChoice(AWord(fPrintQualities.front().GetCodeName(), AQVString()));
    AddChoices(*this, block, fPrintQualities, [](AQVString const& code) {
        // The code name is set as a PostScript string: a quality "fine" gives
        // <</OutputMode(fine)>>setpagedevice.
        std::ostringstream text;
        text << "<</OutputMode(" << code << ")>>setpagedevice";
        return AInvocationValue(text.str().c_str());
    });
}

void AGenerator::AddColorModeOption(AGroup& group) const
{
    AUI& block = *group.AddUI(AWord("TRVColorMode", Translate("Color")), AUI::kPickOne);
    block.SetDefaultChoice(AWord(fDefaultColorOption.GetCodeName(), AQVString()));
    // The code name is ignored here: the choice shows in the job's options by its keyword, and its
    // code changes no page device entry.
    AddChoices(*this, block, fColorOptions, [](AQVString const&) { return kBlankInvocation; });
}

void AGenerator::AddColorModelOption(AGroup& group) const
{
    // The three codes differ in cupsColorSpace alone: 3 is gray, 1 is RGB and 17 is RGB with
    // white. The colour order and the 8 bits per colour are the same in all of them.
    AInvocationValue const gray("<</cupsColorOrder 0/cupsColorSpace 3/cupsBitsPerColor 8>>setpagedevice");
    AInvocationValue const rgb("<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice");
    AInvocationValue const rgbw("<</cupsColorOrder 0/cupsColorSpace 17/cupsBitsPerColor 8>>setpagedevice");
    AUI& block = *group.AddUI(AWord("ColorModel", Translate("Color Model")), AUI::kAutomatic);
    // The default is "RGB", the colour space "None" sets too: the scheduler
    // reads no colour from "None" and would make a colour queue's jobs gray.
    block.AddDefaultChoice(rgb, AWord("None", Translate("Automatic")), false);
    // The flag true marks this choice as the default, which is why no SetDefaultChoice call
    // appears here as it does in the neighbouring options.
    block.AddDefaultChoice(rgb, AWord("RGB", Translate("Color")), true);
    block.AddDefaultChoice(rgbw, AWord("RGBW", Translate("Color + W")), false);
    block.AddDefaultChoice(gray, AWord("Gray", Translate("Gray")), false);
    // No constraint of the option against itself: with a default libcups
    // reads, it would make the defaults conflict.
}

void AGenerator::AddPaperSourceOption(AGroup& group) const
{
    // The constraints on paper sources name this option by the same literal keyword. Changing it
    // here means changing it in each of them, or they would point at an option the PPD lacks.
    AUI& block = *group.AddUI(AWord("TRVPaperSource", Translate("Source")), AUI::kPickOne);
    block.SetDefaultChoice(AWord(fDefaultPaperSource.GetCodeName(), AQVString()));
    AddChoices(*this, block, fPaperSources,
               [](AQVString const& code) { return AInvocationHelper(AQVString("TRVPaperSource"), code); });
}

void AGenerator::AddOutputBinOption(AGroup& group) const
{
    // The setting's own code name is replaced by this fixed keyword. The null translation leaves
    // the option's text to the setting's translated user name.
    AQVString const keyword("OutputBin");
    WriteSetPageDeviceOption(group, kSettingOutputBin, nullptr, &keyword, &OutputBinToCodeString,
                             &OutputBinToUserString);
}

// Turns a job setting into a pick-one option with one choice per valid value, and adds nothing if
// the setting or its valid values are missing. A non-null translation replaces the option's text
// and a non-null keyword its name. The converter toCode makes the choice keywords, while toUser is
// the fallback for their English text.
void AGenerator::WriteSetPageDeviceOption(AGroup& group, std::uint32_t settingCode, AQVString const* translation,
                                          AQVString const* keyword, ValueConverter toCode, ValueConverter toUser) const
{
    // The code indexes the name table without a range check, so callers must pass a position the
    // table has.
    ASetting* const setting = fJobSettings->SettingFromCodeName(AQVString(kSettingCodeNames[settingCode]));
    if (setting == nullptr)
        return;
    // The map's key is the value's reference, which UserText needs to find the description. Being
    // a map, it also puts the choices in ascending order of that key.
    std::map<std::uint32_t, ASettingValue> const values = setting->GetAllValidValues();
    if (values.empty())
        return;
    AQVString text = translation != nullptr ? *translation : Translate(setting->GetUserName());
    // A std::string may not be built from a null pointer, so a text without UTF-8 form is taken as
    // empty.
    std::string utf8 = text.GetUTF8String() != nullptr ? text.GetUTF8String() : "";
    // User names may end in a colon, as dialog labels do, and the PPD syntax puts its own colon
    // after the option's text. "Output Bin:" becomes "Output Bin". Removing one byte cannot split
    // a character, since the colon's byte does not occur inside a longer UTF-8 sequence.
    if (!utf8.empty() && utf8.back() == ':') {
        utf8.pop_back();
        text = AQVString(utf8.c_str());
    }
    AQVString const main = keyword != nullptr ? *keyword : setting->GetCodeName();
    AUI& block = *group.AddUI(AWord(main, text), AUI::kPickOne);
    // The same converter makes the default's keyword and the choices' keywords, so the two can
    // match. A converter that refuses empty values therefore also needs the setting to have a
    // default value.
    block.SetDefaultChoice(AWord(toCode(setting->GetDefaultValue()), AQVString()));
    for (auto const& entry : values) {
        AQVString const code = toCode(entry.second);
        block.AddDefaultChoice(AInvocationHelper(main, code),
                               AWord(code, Translate(UserText(*setting, entry.first, entry.second, toUser))), false);
    }
}

void AGenerator::AddMediaTypeConstraints(AGroup& group) const
{
    AQVString const source("TRVPaperSource");
    AQVString const mediaType("MediaType");
    // A source's allowed list takes precedence, and its disallowed list is read only if the
    // allowed one is empty. With types A, B and C and an allowed list of A, the refused types are
    // B and C. A source with both lists empty gets no constraint.
    for (APaperSourceUnique const& paperSource : fPaperSources) {
        std::vector<AQVString> const allowed = paperSource.GetAllowedMediaTypes();
        std::vector<AQVString> refused;
        if (allowed.empty()) {
            refused = paperSource.GetDisallowedMediaTypes();
        } else {
            for (APaperTypeUnique const& type : fPaperTypes)
                if (std::find(allowed.begin(), allowed.end(), type.GetCodeName()) == allowed.end())
                    refused.push_back(type.GetCodeName());
        }
        for (AQVString const& type : refused)
            group.AddConstraint(source, mediaType, paperSource.GetCodeName(), type, false);
    }
    // The sizes' lists are a query of this build's printer information.
    auto* const info = dynamic_cast<APrinterInformation*>(fPrinterInformation);
    // Other kinds of printer information end the work here, with the sources' constraints already
    // in the group.
    if (info == nullptr)
        return;
    AQVString const pageSize("PageSize");
    for (APaperSizeUnique const& size : fPaperSizes) {
        // The page size options leave custom sizes out as well, so a constraint on one would name
        // a choice that PageSize lacks.
        if (size.IsCustom())
            continue;
        // Declared inside the loop so that each size starts with an empty list and does not
        // inherit the previous size's refusals.
        std::vector<AQVString> refused;
        info->GetDisallowedPaperTypeList(size.GetCodeName(), refused);
        for (AQVString const& type : refused)
            group.AddConstraint(pageSize, mediaType, size.GetCodeName(), type, false);
    }
}

void AGenerator::AddResolutionOption(AGroup& group) const
{
    // The lists are merged in this order, and a resolution keeps the place where it was first met.
    // The order here thus decides the order of the choices.
    char const* const lists[] = {"resolutions", "resolutions-kcmy", "resolutions-kccmmy", "resolutions-k",
                                 "resolutions-cmy"};
    std::vector<std::pair<double, double>> resolutions;
    AAttribute& model = *fPrinterInformation->GetModelAttribute();
    for (char const* name : lists) {
        AAttributePath path(PrinterInfoDefs::kRendererInfoAttr);
        path.AddPathComponent(AQVString(name));
        // A model need not have all five lists; an absent one comes back null and is passed over.
        AAttribute* const list = model.GetRelativeChildNoThrow(path, true);
        if (list == nullptr)
            continue;
        std::vector<AAttribute*> outer;
        list->GetChildrenByOrder(outer);
        // The entries lie two levels below the list: its children are groups, and their children
        // hold the numbers.
        for (AAttribute* child : outer) {
            std::vector<AAttribute*> entries;
            child->GetChildrenByOrder(entries);
            for (AAttribute* entry : entries) {
                auto const number = [entry](char const* key) {
                    AAttributePath value(PrinterInfoDefs::kToRendererAttr);
                    value.AddPathComponent(AQVString(key));
                    return static_cast<double>(entry->GetIntegerValForChild(value));
                };
                // Each axis takes the larger of the black and the colour value, separately from
                // the other axis. With 600 x 600 for K and 1200 x 600 for RGB, the result is 1200
                // x 600.
                std::pair<double, double> const resolution(
                    std::max(number("horizontal-res-K"), number("horizontal-res-RGB")),
                    std::max(number("vertical-res-K"), number("vertical-res-RGB")));
                // The same resolution may stand in several lists. It may enter once, as a second
                // copy would repeat a choice keyword.
                if (FindResolution(resolutions.begin(), resolutions.end(), resolution) == resolutions.end())
                    resolutions.push_back(resolution);
            }
        }
    }
    // Tested before the automatic choice is made, so a model without resolutions gets a warning
    // and no option at all, not an option with the automatic choice alone.
    if (resolutions.empty()) {
        PrintWarning(AQVString("Resolution list is empty."));
        return;
    }
    // The automatic choice is named by the resolution its code sets, so
    // that readers of the PPD find a resolution in every choice.
    std::pair<double, double> const automatic(300, 300);
    AUI& block = *group.AddUI(AWord("Resolution", Translate("Resolution")), AUI::kAutomatic);
    block.AddDefaultChoice(AInvocationValue("<</HWResolution[300 300]>>setpagedevice"),
                           AWord(ResolutionName(automatic), Translate("Automatic")), true);
    // The automatic choice already sets 300 x 300: no second choice for it.
    auto const automaticAt = FindResolution(resolutions.begin(), resolutions.end(), automatic);
    // If the model does not list 300 x 300, automaticAt is the end iterator, which the loop does
    // not reach, and so no resolution is skipped.
    for (auto at = resolutions.cbegin(); at != resolutions.cend(); ++at) {
        if (at == automaticAt)
            continue;
        // For 600 x 1200 the code is <</HWResolution[600 1200]>>setpagedevice, the keyword
        // "600x1200dpi" and the text "600 x 1200 dpi". With equal axes the keyword shortens to
        // "600dpi", while the text still shows both numbers.
        std::pair<double, double> const& resolution = *at;
        AQVString const h = Dots(resolution.first);
        AQVString const v = Dots(resolution.second);
        block.AddDefaultChoice(AInvocationValue(AQVString("<</HWResolution[") + h + " " + v + "]>>setpagedevice"),
                               AWord(ResolutionName(resolution), h + " x " + v + " dpi"), false);
    }
}

// Gives the first pair whose two axes both lie within 0.0001 of the wanted ones, or end if there
// is none. The result points into the caller's vector, so it must not be kept across a push_back.
std::vector<std::pair<double, double>>::const_iterator
FindResolution(std::vector<std::pair<double, double>>::const_iterator begin,
               std::vector<std::pair<double, double>>::const_iterator end, std::pair<double, double> const& wanted)
{
    for (auto at = begin; at != end; ++at)
        if (std::fabs(at->first - wanted.first) < 0.0001 && std::fabs(at->second - wanted.second) < 0.0001)
            return at;
    return end;
}

// The choice keyword of an output bin. An empty value is turned away here, before ToCodeString is
// asked for a name it could not have.
AQVString OutputBinToCodeString(ASettingValue const& value)
{
    if (value.empty())
        ThrowEmptyVariantCast();
    return ToCodeString(value);
}

// The fallback text of an output bin: UserText calls it when the setting's description yields no
// user name for the value.
AQVString OutputBinToUserString(ASettingValue const& value)
{
    if (value.empty())
        ThrowEmptyVariantCast();
    return ToUserString(value);
}

}  // namespace PPD
