/*
 * Supplies values concerning borderless paper: the physical size, its borderless counterpart, the
 * manual borderless status, and whether a counterpart exists. A GetValue call receives a filled
 * holder and either replaces its content or leaves it; an empty holder stays empty. The heuristics
 * that need a counterpart own an ABorderlessAnalogCache, which searches the values of the paper
 * info setting and remembers the latest outcome.
 */
#include "heuristics/AJSBorderlessHeuristics.h"

#include "heuristics/HeuristicLookups.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingValueComparator.h>
#include <jobsettings/EnabledState.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AQVException.h>

#include <PrintCore/PMDefinitions.h>

#include <cmath>
#include <memory>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using namespace trvutils::codenames;
using heuristics::CodeName;
using heuristics::Find;

namespace {

HeuristicRegistrar<AJSGetValuePhysicalPaperSizeHeuristic, IJSGVHeuristic> const
    gBorderlessRegistrar1("AJSGetValuePhysicalPaperSizeHeuristic");
HeuristicRegistrar<AJSGetValueBorderlessPaperSizeHeuristic, IJSGVHeuristic> const
    gBorderlessRegistrar2("AJSGetValueBorderlessPaperSizeHeuristic");

HeuristicRegistrar<AJSGetManualBorderlessStatusHeuristic, IJSGVHeuristic> const
    gBorderlessRegistrar3("AJSGetManualBorderlessStatusHeuristic");
HeuristicRegistrar<AJSGetValueHasBorderlessAnalogHeuristic, IJSGVHeuristic> const
    gBorderlessRegistrar4("AJSGetValueHasBorderlessAnalogHeuristic");

constexpr char const* kSkipKey = "SkipEdgeToEdge";

// A missing attribute counts as false. The value itself must not be null.
bool Flag(ISettingValue const* value, char const* key)
{
    bool out = false;
    return value->GetBoolAttribute(AQVString(key), out) && out;
}

// A missing rectangle comes back as all zeros, which WithoutDimensions then treats like a stored
// zero rectangle.
PMRect PaperRect(ISettingValue const* value)
{
    PMRect out{0.0, 0.0, 0.0, 0.0};
    if (!value->GetRectAttribute(AQVString("PaperRect"), out)) {
        return PMRect{0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

bool WithoutDimensions(ISettingValue const* value)
{
    PMRect const r = PaperRect(value);
    return r.top == 0.0 && r.left == 0.0 && r.bottom == 0.0 && r.right == 0.0;
}

// Two nulls are equal, and a null differs from a real value, so an empty cache does not match a
// paper size.
bool Equal(ISettingValue const* a, ISettingValue const* b)
{
    if (a == b) {
        return true;
    }
    return a != nullptr && b != nullptr && a->IsEqual(b);
}

// Returns the first borderless value of about the same size as `paper`. Failing that, a custom
// paper may get a value built from the "custom-borderless" entry. Otherwise the result is empty.
ASharedObjectPtr<ISettingValue> SearchAnalog(ValuePick<ISettingValue*> const& list, ISettingValue const* paper,
                                             bool skipEdgeToEdge)
{
    PMRect const p = PaperRect(paper);
    double const width = p.right - p.left;
    double const height = p.bottom - p.top;
    double const w = std::round(width);
    double const h = std::round(height);
    ISettingValue* templateValue = nullptr;
    bool sameSizeFramed = false;
    for (ISettingValue* candidate : list.values) {
        if (candidate == nullptr) {
            continue;
        }
        // Noted before the size test, because the template's own size does not matter; it is
        // overwritten later. The last such entry in the list is used.
        if (CodeName(candidate) == "custom-borderless") {
            templateValue = candidate;
        }
        PMRect const c = PaperRect(candidate);
        // Rounded sides may differ by 1. For a width of 595.28, rounded to 595, a candidate of
        // 594.4 passes as 594, while 597 is 2 away and is skipped.
        if (std::fabs(std::round(c.right - c.left) - w) > 1.0 || std::fabs(std::round(c.bottom - c.top) - h) > 1.0) {
            continue;
        }
        // A bordered value of this size rules out building one from the template, but a borderless
        // match further down the list can still be returned.
        if (!Flag(candidate, "FullBleed")) {
            sameSizeFramed = true;
            continue;
        }
        // An edge-to-edge value passed over here does not set sameSizeFramed, so the template
        // remains available.
        if (!skipEdgeToEdge || !Flag(candidate, "IsEdgeToEdge")) {
            return ASharedObjectPtr<ISettingValue>(candidate, true);
        }
    }
    if (Flag(paper, "IsCustom") && !sameSizeFramed && templateValue != nullptr) {
        // Start from the template's attributes and replace both rectangles with one at the origin,
        // using the unrounded size. A paper with left 10, top 10, right 605, bottom 852 gives 0,
        // 0, 595, 842.
        ADictionary attributes;
        attributes.Create();
        templateValue->WriteAttributes(attributes);
        for (char const* prefix : {"PaperRect", "PageRect"}) {
            std::string const base(prefix);
            attributes.SetData(AQVString((base + "Left").c_str()), 0.0);
            attributes.SetData(AQVString((base + "Top").c_str()), 0.0);
            attributes.SetData(AQVString((base + "Right").c_str()), width);
            attributes.SetData(AQVString((base + "Bottom").c_str()), height);
        }
        // The holder takes over the clone's reference instead of adding one, unlike the listed
        // candidate above, which is retained.
        return ASharedObjectPtr<ISettingValue>(templateValue->CloneWithAttributes(attributes, nullptr, 0), false);
    }
    return {};
}

}  // namespace

ISettingValue* ABorderlessAnalogCache::FindAnalog(ISettingValue const* paperSize, IJobSettings* jobSettings)
{
    if (paperSize == nullptr || jobSettings == nullptr) {
        return nullptr;
    }
    // A custom size is searched for on each call, even if it equals the last one. Other sizes
    // reuse the remembered outcome, including the outcome that there is no analog.
    if (Flag(paperSize, "IsCustom") || !Equal(paperSize, lastPaperSize_.Get())) {
        ISetting* paperInfo = jobSettings->SettingFromCodeName(AQVString(kQVPaperInfo));
        if (paperInfo == nullptr) {
            throw AQVNotFoundException();
        }
        ++searches_;
        // The paper size is stored after the search has succeeded. If the search throws, the old
        // size and the old analog remain a matching pair.
        analog_ = SearchAnalog(paperInfo->GetAllValues(true), paperSize, skipEdgeToEdge_);
        lastPaperSize_.Reset(const_cast<ISettingValue*>(paperSize), true);
    }
    if (!analog_) {
        return nullptr;
    }
    // This reference belongs to the caller, in addition to the cache's own. The callers below hand
    // it to a holder without retaining again.
    analog_->Retain();
    return analog_.Get();
}

void AJSGetValuePhysicalPaperSizeHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    // Just a custom size with an all-zero or missing rectangle is replaced, by the current paper
    // info value; other sizes are already physical.
    if (!value || !Flag(value.Get(), "IsCustom") || !WithoutDimensions(value.Get()) || GetJobSettings() == nullptr) {
        return;
    }
    value.Reset(GetJobSettings()->GetSettingValue(AQVString(kQVPaperInfo)), true);
}

ADictionary AJSGetValueBorderlessPaperSizeHeuristic::ToDictionary() const
{
    ADictionary data = AJSGetValueHeuristic::ToDictionary();
    data.SetData(AQVString(kSkipKey), skipEdgeToEdge_);
    return data;
}

void AJSGetValueBorderlessPaperSizeHeuristic::FromDictionary(ADictionary const& data)
{
    AJSGetValueHeuristic::FromDictionary(data);
    // Dictionaries without the key leave the present setting unchanged.
    if (data.ContainsKey(AQVString(kSkipKey))) {
        bool skip = false;
        data.GetData(AQVString(kSkipKey), &skip);
        skipEdgeToEdge_ = skip;
        // The flag is held twice, here for ToDictionary and in the cache for searching, so both
        // have to change together.
        cache_.SetSkipEdgeToEdge(skip);
    }
}

void AJSGetValueBorderlessPaperSizeHeuristic::CopyFrom(IJSGVHeuristic const* other)
{
    AJSGetValueHeuristic::CopyFrom(other);
    // A heuristic of another class contributes just the base state. The remembered search is not
    // copied, so the cache's paper and analog stay as they were.
    if (auto const* same = dynamic_cast<AJSGetValueBorderlessPaperSizeHeuristic const*>(other)) {
        skipEdgeToEdge_ = same->skipEdgeToEdge_;
        cache_.SetSkipEdgeToEdge(skipEdgeToEdge_);
    }
}

void AJSGetValueBorderlessPaperSizeHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    if (!value) {
        return;
    }
    IJobSettings* jobSettings = GetJobSettings();
    ISetting* manual = Find(jobSettings, AQVString(kQVManualBorderless));
    bool const manualOn = manual != nullptr && CodeName(manual->GetValue()) == "true";
    // Work on a second holder, so that the early returns below leave the caller's value untouched
    // even after `paper` has been redirected.
    ASharedObjectPtr<ISettingValue> paper = value;
    if (Flag(paper.Get(), "IsCustom") && WithoutDimensions(paper.Get())) {
        if (jobSettings == nullptr) {
            return;
        }
        paper.Reset(jobSettings->GetSettingValue(AQVString(kQVPaperInfo)), true);
        if (!paper) {
            return;
        }
    }
    // Banner paper and paper that is already borderless keep their value, as does everything while
    // manual borderless is off.
    if (!manualOn || Flag(paper.Get(), "Banner") || Flag(paper.Get(), "FullBleed")) {
        return;
    }
    ASharedObjectPtr<ISettingValue> analog(cache_.FindAnalog(paper.Get(), jobSettings), false);
    if (analog) {
        value = analog;
    }
}

// The first test that applies decides, with the search for an analog last. Banner paper yields 2
// even if it is also borderless. An exception not caught by the inner blocks, such as a missing
// paper info setting, also yields 2.
long long AJSGetManualBorderlessStatusHeuristic::ComputeStatus()
{
    IJobSettings* jobSettings = GetJobSettings();
    if (jobSettings == nullptr) {
        return 0;
    }
    try {
        ISetting* manual = jobSettings->SettingFromCodeName(AQVString(kQVManualBorderless));
        // The state is a set of bits, so this one is tested by mask whatever others are set.
        if (manual != nullptr && (static_cast<unsigned long>(manual->GetEnabledState()) & kNotApplicable) != 0) {
            return 2;
        }
        try {
            bool invalid = false;
            ISettingValue* value = jobSettings->GetSettingValue(AQVString(kQVInvalidPaperSize));
            if (value != nullptr && value->GetBooleanValue(invalid) && invalid) {
                return 2;
            }
        } catch (...) {
            // Read as not invalid.
        }
        ISetting* selected = jobSettings->SettingFromCodeName(AQVString(kQVSelectedPhysicalPaperSize));
        ISettingValue* paper = selected != nullptr ? selected->GetValue() : nullptr;
        if (paper == nullptr || Flag(paper, "Banner")) {
            return 2;
        }
        // A borderless custom size does not count as borderless by itself; it goes on to the
        // analog search.
        if (Flag(paper, "FullBleed") && !Flag(paper, "IsCustom")) {
            return 1;
        }
        // Manual borderless is presumed possible unless the setting can be read and says false; a
        // missing value or an exception does not rule it out.
        bool possible = true;
        try {
            ISettingValue* value = jobSettings->GetSettingValue(AQVString(kQVPhysicalPaperSizeIsManualBorderless));
            bool flag = true;
            if (value != nullptr && value->GetBooleanValue(flag)) {
                possible = flag;
            }
        } catch (...) {
            possible = true;
        }
        if (!possible) {
            return 2;
        }
        ASharedObjectPtr<ISettingValue> analog(cache_.FindAnalog(paper, jobSettings), false);
        return analog ? 3 : 2;
    } catch (...) {
        return 2;
    }
}

void AJSGetManualBorderlessStatusHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    if (!value) {
        return;
    }
    long long const status = ComputeStatus();
    // Maps a status to the matching value of this heuristic's own setting, so the setting is
    // searched once per status found. The map's holders keep those values alive.
    auto const cached = statusValues_.find(status);
    if (cached != statusValues_.end()) {
        value = cached->second;
        return;
    }
    IJobSettings* jobSettings = GetJobSettings();
    // Status 0 arises from missing job settings alone, so it ends here and is not entered in the
    // map.
    if (jobSettings == nullptr) {
        return;
    }
    ISetting* own = jobSettings->SettingFromCodeName(GetSettingName());
    if (own == nullptr) {
        throw AQVNotFoundException();
    }
    std::unique_ptr<ISettingValueComparator> predicate(SettingValueComparatorFactory::CreateIntCmp(status));
    ISettingValue* found = predicate ? own->FindValue(predicate.get()) : nullptr;
    // Without a value for this status the holder is left alone and nothing is remembered, so the
    // next call searches again.
    if (found != nullptr) {
        ASharedObjectPtr<ISettingValue> kept(found, true);
        statusValues_.emplace(status, kept);
        value = kept;
    }
}

void AJSGetValueHasBorderlessAnalogHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    if (!value) {
        return;
    }
    IJobSettings* jobSettings = GetJobSettings();
    bool answer = false;
    if (jobSettings != nullptr) {
        ISetting* selected = jobSettings->SettingFromCodeName(AQVString(kQVSelectedPhysicalPaperSize));
        if (selected == nullptr) {
            throw AQVNotFoundException();
        }
        ISettingValue* paper = selected->GetValue();
        if (paper != nullptr) {
            ASharedObjectPtr<ISettingValue> analog(cache_.FindAnalog(paper, jobSettings), false);
            answer = static_cast<bool>(analog);
        }
    }
    // The setting's two boolean values are fetched on first need and kept; a filled trueValue_
    // marks that as done. The answer itself is worked out anew on each call.
    if (!trueValue_) {
        ISetting* own = Find(jobSettings, GetSettingName());
        if (own == nullptr) {
            // A missing own setting is an error when there are job settings to hold it; without
            // job settings the holder just keeps its value.
            if (jobSettings != nullptr) {
                throw AQVInternalException();
            }
            return;
        }
        for (ISettingValue* candidate : own->GetAllValues(true).values) {
            bool content = false;
            if (candidate != nullptr && candidate->GetBooleanValue(content)) {
                (content ? trueValue_ : falseValue_).Reset(candidate, true);
            }
        }
    }
    value = answer ? trueValue_ : falseValue_;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
