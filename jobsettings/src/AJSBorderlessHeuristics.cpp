/*
 * Adjusts a paper size value as it is read from a setting. One heuristic replaces a custom paper
 * without dimensions by the current QVPaperInfo value; the other, while QVManualBorderless is on,
 * replaces a framed paper by a full-bleed one of the same size. That analog comes from the
 * QVPaperInfo value list or is cloned from a template, and ABorderlessAnalogCache keeps the last
 * result so that repeated reads of one paper need no new search.
 */
#include <jobsettings/AJSBorderlessHeuristics.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AQVException.h>

#include <PrintCore/PMDefinitions.h>

#include <cmath>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

HeuristicRegistrar<AJSGetValuePhysicalPaperSizeHeuristic, IJSGVHeuristic> const r1(
    "AJSGetValuePhysicalPaperSizeHeuristic");
HeuristicRegistrar<AJSGetValueBorderlessPaperSizeHeuristic, IJSGVHeuristic> const r2(
    "AJSGetValueBorderlessPaperSizeHeuristic");

constexpr char const* kSkipKey = "SkipEdgeToEdge";

std::string CodeName(ISettingValue const* value)
{
    if (value == nullptr) {
        return {};
    }
    char const* text = value->GetCodeName().GetUTF8String();
    return text != nullptr ? text : "";
}

// An attribute that is missing or unreadable counts as false. The value itself must not be null.
bool Flag(ISettingValue const* value, char const* key)
{
    bool out = false;
    return value->GetBoolAttribute(AQVString(key), out) && out;
}

PMRect PaperRect(ISettingValue const* value)
{
    PMRect out{0.0, 0.0, 0.0, 0.0};
    if (!value->GetRectAttribute(AQVString("PaperRect"), out)) {
        return PMRect{0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

// A paper without a readable "PaperRect" also counts, since PaperRect then gives four zeros.
bool WithoutDimensions(ISettingValue const* value)
{
    PMRect const r = PaperRect(value);
    return r.top == 0.0 && r.left == 0.0 && r.bottom == 0.0 && r.right == 0.0;
}

bool Equal(ISettingValue const* a, ISettingValue const* b)
{
    if (a == b) {
        return true;
    }
    return a != nullptr && b != nullptr && a->IsEqual(b);
}

// Returns the first full-bleed candidate, in list order, whose rounded width and height each
// differ by at most 1. A paper of 612.4 x 792 rounds to 612 x 792, so 613 x 791 fits and 614 x 792
// does not. Failing that, a custom paper may get a resized clone of the template; otherwise the
// result is empty.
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
        // Noted before the size test, because the template's own dimensions need not fit: the
        // clone gets new ones.
        if (CodeName(candidate) == "custom-borderless") {
            templateValue = candidate;
        }
        PMRect const c = PaperRect(candidate);
        if (std::fabs(std::round(c.right - c.left) - w) > 1.0 || std::fabs(std::round(c.bottom - c.top) - h) > 1.0) {
            continue;
        }
        // A framed paper of this size rules out the clone below, but the walk goes on since a
        // full-bleed one may still follow.
        if (!Flag(candidate, "FullBleed")) {
            sameSizeFramed = true;
            continue;
        }
        if (!skipEdgeToEdge || !Flag(candidate, "IsEdgeToEdge")) {
            return ASharedObjectPtr<ISettingValue>(candidate, true);
        }
    }
    if (Flag(paper, "IsCustom") && !sameSizeFramed && templateValue != nullptr) {
        ADictionary attributes;
        attributes.Create();
        templateValue->WriteAttributes(attributes);
        // Both rectangles start at 0, 0 and take the same unrounded size, so the printable page
        // covers the whole sheet with no margins.
        for (char const* prefix : {"PaperRect", "PageRect"}) {
            std::string const base(prefix);
            attributes.SetData(AQVString((base + "Left").c_str()), 0.0);
            attributes.SetData(AQVString((base + "Top").c_str()), 0.0);
            attributes.SetData(AQVString((base + "Right").c_str()), width);
            attributes.SetData(AQVString((base + "Bottom").c_str()), height);
        }
        return ASharedObjectPtr<ISettingValue>(templateValue->CloneWithAttributes(attributes, nullptr, 0), false);
    }
    return {};
}

}  // namespace

// The caller owns one reference to the result. Custom papers are searched afresh each time,
// because equality goes by code name and would not notice changed dimensions. For other papers an
// empty result is remembered too, so a failed search is not repeated.
ISettingValue* ABorderlessAnalogCache::FindAnalog(ISettingValue const* paperSize, IJobSettings* jobSettings)
{
    if (paperSize == nullptr || jobSettings == nullptr) {
        return nullptr;
    }
    if (Flag(paperSize, "IsCustom") || !Equal(paperSize, lastPaperSize_.Get())) {
        ISetting* paperInfo = jobSettings->SettingFromCodeName(AQVString("QVPaperInfo"));
        if (paperInfo == nullptr) {
            throw AQVNotFoundException();
        }
        ++searches_;
        // The paper is recorded only after the search succeeds; an exception leaves the former
        // paper and its analog together as a matching pair.
        analog_ = SearchAnalog(paperInfo->GetAllValues(true), paperSize, skipEdgeToEdge_);
        lastPaperSize_.Reset(const_cast<ISettingValue*>(paperSize), true);
    }
    if (!analog_) {
        return nullptr;
    }
    analog_->Retain();
    return analog_.Get();
}

void AJSGetValuePhysicalPaperSizeHeuristic::GetValue(ASharedObjectPtr<ISettingValue>& value)
{
    if (!value || !Flag(value.Get(), "IsCustom") || !WithoutDimensions(value.Get()) || GetJobSettings() == nullptr) {
        return;
    }
    value.Reset(GetJobSettings()->GetSettingValue(AQVString("QVPaperInfo")), true);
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
    // Without the key the current choice stays. The flag goes to the cache as well, since the
    // cache does the searching.
    if (data.ContainsKey(AQVString(kSkipKey))) {
        bool skip = false;
        data.GetData(AQVString(kSkipKey), &skip);
        skipEdgeToEdge_ = skip;
        cache_.SetSkipEdgeToEdge(skip);
    }
}

void AJSGetValueBorderlessPaperSizeHeuristic::CopyFrom(IJSGVHeuristic const* other)
{
    AJSGetValueHeuristic::CopyFrom(other);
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
    ISetting* manual = jobSettings != nullptr ? jobSettings->SettingFromCodeName(AQVString("QVManualBorderless"))
                                              : nullptr;
    bool const manualOn = manual != nullptr && CodeName(manual->GetValue()) == "true";
    ASharedObjectPtr<ISettingValue> paper = value;
    if (Flag(paper.Get(), "IsCustom") && WithoutDimensions(paper.Get())) {
        if (jobSettings == nullptr) {
            return;
        }
        paper.Reset(jobSettings->GetSettingValue(AQVString("QVPaperInfo")), true);
        if (!paper) {
            return;
        }
    }
    if (!manualOn || Flag(paper.Get(), "Banner") || Flag(paper.Get(), "FullBleed")) {
        return;
    }
    // FindAnalog has already retained its result, so the pointer takes that reference over (false)
    // instead of adding one.
    ASharedObjectPtr<ISettingValue> analog(cache_.FindAnalog(paper.Get(), jobSettings), false);
    if (analog) {
        value = analog;
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
