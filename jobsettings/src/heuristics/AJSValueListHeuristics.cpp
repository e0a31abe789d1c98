/*
 * Edits lists of setting values in place before they are handed out. One group drops entries by
 * code name alone: a colour mode on newer systems, and placeholder paper types. The other reads a
 * second setting, the physical paper size, and rebuilds the list of paper sources from those able
 * to take a custom size, choosing a new pick if the old one is gone. The system check and the size
 * tolerance are kept in the heuristics and must travel with them in CopyFrom.
 */
#include "heuristics/AJSValueListHeuristics.h"

#include "heuristics/HeuristicLookups.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <PrintCore/PMDefinitions.h>

#include <algorithm>
#include <optional>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using namespace trvutils::codenames;
using heuristics::CodeName;
using heuristics::Find;

namespace {

// The comparison is strict, so 0x104F itself still counts as older and 0x1050 is the first version
// counted as newer.
constexpr unsigned long long kLastOlderSystem = 0x104F;

HeuristicRegistrar<AJSGAVVColorModesLeopardHeuristic, IJSGAVVHeuristic> const
    registerColorModes("AJSGAVVColorModesLeopardHeuristic");
HeuristicRegistrar<AJSGAVVPaperTypeHeuristic, IJSGAVVHeuristic> const
    registerAllPaperTypes("AJSGAVVPaperTypeHeuristic");
HeuristicRegistrar<AJSGVVPaperTypeHeuristic, IJSGVVHeuristic> const registerPaperTypes("AJSGVVPaperTypeHeuristic");
HeuristicRegistrar<AJSGetValidValuesPaperSourceHeuristic, IJSGVVHeuristic> const
    registerPaperSource("AJSGetValidValuesPaperSourceHeuristic");
HeuristicRegistrar<AJSGetValidValuesPaperSourceNoCoverHeuristic, IJSGVVHeuristic> const
    registerPaperSourceNoCover("AJSGetValidValuesPaperSourceNoCoverHeuristic");

void DropPlaceholders(ValuePick<ISettingValue*>& values)
{
    std::erase_if(values.values, [](ISettingValue* value) { return CodeName(value).starts_with("dummy-"); });
}

// A missing attribute counts as false.
bool BoolAttribute(ISettingValue const* value, char const* key)
{
    bool out = false;
    return value->GetBoolAttribute(AQVString(key), out) && out;
}

PMRect RectAttribute(ISettingValue const* value, char const* key)
{
    PMRect out{0.0, 0.0, 0.0, 0.0};
    if (!value->GetRectAttribute(AQVString(key), out)) {
        return PMRect{0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

}  // namespace

// Asks for the system version once, so later calls of GetAllValidValues only read the flag.
void AJSGAVVColorModesLeopardHeuristic::Init(AQVString const& name, AQVString const& settingName,
                                             IJobSettings* jobSettings)
{
    AJSGetAllValidValuesHeuristic::Init(name, settingName, jobSettings);
    newerSystem_ = GetSystemVersion() > kLastOlderSystem;
}

void AJSGAVVColorModesLeopardHeuristic::CopyFrom(IJSGAVVHeuristic const* other)
{
    AJSGetAllValidValuesHeuristic::CopyFrom(other);
    // Copying from another kind of heuristic leaves this object's own flag as it was.
    if (auto const* same = dynamic_cast<AJSGAVVColorModesLeopardHeuristic const*>(other)) {
        newerSystem_ = same->newerSystem_;
    }
}

// Removes at most one entry. The first "application-managed" after "colorsync" is taken if there
// is one, otherwise the last one before it. With application-managed, colorsync,
// application-managed the loop stops at index 2 and drops that entry, while application-managed,
// colorsync drops index 0.
void AJSGAVVColorModesLeopardHeuristic::GetAllValidValues(ValuePick<ISettingValue*>& values)
{
    if (!newerSystem_) {
        return;
    }
    std::optional<std::size_t> remembered;
    bool colorSyncSeen = false;
    for (std::size_t i = 0; i < values.values.size(); ++i) {
        std::string const name = CodeName(values.values[i]);
        if (name == "application-managed") {
            remembered = i;
            if (colorSyncSeen) {
                break;
            }
        } else if (name == "colorsync") {
            colorSyncSeen = true;
        }
    }
    // Erasing waits until the loop is over, so the remembered index still fits the list. Without
    // "colorsync" nothing is removed.
    if (colorSyncSeen && remembered) {
        values.values.erase(values.values.begin() + static_cast<std::ptrdiff_t>(*remembered));
    }
}

void AJSGAVVPaperTypeHeuristic::GetAllValidValues(ValuePick<ISettingValue*>& values)
{
    DropPlaceholders(values);
}

void AJSGVVPaperTypeHeuristic::GetValidValues(ValuePick<ISettingValue*>& values)
{
    DropPlaceholders(values);
}

void AJSGetValidValuesPaperSourceHeuristic::CopyFrom(IJSGVVHeuristic const* other)
{
    AJSGetValidValuesHeuristic::CopyFrom(other);
    // The cast also succeeds for the NoCover class, so its tolerance of 0.0 is carried over by the
    // same code.
    if (auto const* same = dynamic_cast<AJSGetValidValuesPaperSourceHeuristic const*>(other)) {
        tolerance_ = same->tolerance_;
    }
}

// Does nothing unless the current paper size is custom. A missing paper size setting throws, while
// a setting without a value just leaves the list as it is.
void AJSGetValidValuesPaperSourceHeuristic::GetValidValues(ValuePick<ISettingValue*>& values)
{
    IJobSettings* jobSettings = GetJobSettings();
    ISetting* paperSize = Find(jobSettings, AQVString(kQVPhysicalPaperSize));
    if (paperSize == nullptr) {
        throw AQVNotFoundException();
    }
    ISettingValue* size = paperSize->GetValue();
    if (size == nullptr || !BoolAttribute(size, "IsCustom")) {
        return;
    }
    PMRect const paper = RectAttribute(size, "PaperRect");
    // Four zeros also stand for a rectangle that could not be read. The range test is then
    // skipped, and support for custom sizes alone decides.
    bool const empty = paper.top == 0.0 && paper.left == 0.0 && paper.bottom == 0.0 && paper.right == 0.0;
    double const width = paper.right - paper.left;
    double const height = paper.bottom - paper.top;
    double const t = tolerance_;

    ValuePick<ISettingValue*> kept;
    for (ISettingValue* source : values.values) {
        if (!BoolAttribute(source, "SupportCustomSizes")) {
            continue;
        }
        if (!empty) {
            // This rectangle holds ranges, not a position: left to right bounds the width and top
            // to bottom bounds the height. With left 200, right 612 and a tolerance of 1.0, a
            // width of 612.8 fits and 613.5 does not; with a tolerance of 0.0, 612.8 is refused as
            // well.
            PMRect const s = RectAttribute(source, "SupportedSizes");
            bool const fits =
                s.left - t <= width && width <= s.right + t && s.top - t <= height && height <= s.bottom + t;
            if (!fits) {
                continue;
            }
        }
        kept.values.push_back(source);
    }
    // The old pick stays if its source survived, otherwise the first survivor takes its place.
    // When no source is left, the caller gets an empty list.
    if (!kept.values.empty()) {
        bool const pickKept = std::find(kept.values.begin(), kept.values.end(), values.pick) != kept.values.end();
        kept.pick = pickKept ? values.pick : kept.values.front();
    }
    values = std::move(kept);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
