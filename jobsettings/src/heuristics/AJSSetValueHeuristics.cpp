/*
 * Carries a change of one setting over to another. SetValue receives the source's new value, tests
 * it, and changes the target through the target's own SetValue, which may set off further
 * heuristics. The default-setting family shares one SetValue and varies only the Applies test,
 * while the others name their target and the exact values to swap. Every run first creates a
 * DepthGuard, whose per-thread counters end chains and fan-outs that would otherwise go on.
 */
#include "heuristics/AJSSetValueHeuristics.h"

#include "heuristics/HeuristicLookups.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/AQVException.h>

#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using namespace trvutils::codenames;
using heuristics::CodeName;
using heuristics::Find;

namespace {

HeuristicRegistrar<AJSSetValueSetDefaultHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar1("AJSSetValueSetDefaultHeuristic");
HeuristicRegistrar<AJSSetValueSetDefaultRGBHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar2("AJSSetValueSetDefaultRGBHeuristic");
HeuristicRegistrar<AJSSetValueSetDefaultNotGrayscaleHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar3("AJSSetValueSetDefaultNotGrayscaleHeuristic");
HeuristicRegistrar<AJSSetValueACMHeuristic, IJSSVHeuristic> const gSetValueRegistrar4("AJSSetValueACMHeuristic");
HeuristicRegistrar<AJSSetValueSetDefaultIfNotCustomHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar5("AJSSetValueSetDefaultIfNotCustomHeuristic");
HeuristicRegistrar<AJSSetValueSameAsSourceHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar6("AJSSetValueSameAsSourceHeuristic");
HeuristicRegistrar<AJSSetValueColorSyncAMCAutomaticHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar7("AJSSetValueColorSyncAMCAutomaticHeuristic");
HeuristicRegistrar<AJSSetValuePaperSourceAutomaticHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar8("AJSSetValuePaperSourceAutomaticHeuristic");
HeuristicRegistrar<AJSSetValuePaperTypeHagakiHeuristic, IJSSVHeuristic> const
    gSetValueRegistrar9("AJSSetValuePaperTypeHagakiHeuristic");

// Kept per thread, so job settings worked on in different threads do not use up each other's
// limits.
thread_local int gDepth = 0;
thread_local int gRuns = 0;

// Counts nesting on this thread, and the runs since the outermost heuristic
// began; `Allowed` is false past either limit.
class DepthGuard {
public:
    DepthGuard()
    {
        // Only the outermost guard finds a depth of 0 and restarts the run count. Nested guards
        // add to it, so two heuristics run one after the other inside a third leave the count at 3
        // although the depth never passes 2.
        if (gDepth++ == 0) {
            gRuns = 0;
        }
        ++gRuns;
    }
    // Runs on early returns and exceptions too, which keeps the depth balanced for the next chain.
    ~DepthGuard() { --gDepth; }
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;
    // Must be asked after the guard exists, since the guard counts its own run: depth 32 still
    // works and depth 33 does nothing, run 1024 works and run 1025 does nothing.
    static bool Allowed() { return gDepth <= kMaxSetValueHeuristicDepth && gRuns <= kMaxSetValueHeuristicRuns; }
};

// For targets the rule cannot do without: a missing one throws, where the default-setting
// heuristics just return.
ISetting* FindRequired(IJobSettings* jobSettings, char const* name)
{
    ISetting* setting = Find(jobSettings, AQVString(name));
    if (setting == nullptr) {
        throw AQVNotFoundException();
    }
    return setting;
}

// When `setting` holds `from` and offers `to`, it takes `to`.
void Replace(ISetting* setting, char const* from, char const* to)
{
    // A target that holds anything but the expected value is left alone, so a deliberate choice is
    // not overwritten.
    if (CodeName(setting->GetValue()) != from) {
        return;
    }
    if (ISettingValue* replacement = setting->FindValueByCodeName(AQVString(to).GetCFString())) {
        setting->SetValue(replacement, true, true);
    }
}

}  // namespace

// Null is refused before Applies is called, so the overrides may use the value without a check of
// their own.
void AJSSetValueSetDefaultHeuristic::SetValue(ISettingValue const*, ISettingValue const* value)
{
    DepthGuard guard;
    if (!DepthGuard::Allowed() || value == nullptr || !Applies(value)) {
        return;
    }
    SetTargetToDefault();
}

bool AJSSetValueSetDefaultHeuristic::Applies(ISettingValue const*) const
{
    return true;
}

void AJSSetValueSetDefaultHeuristic::SetTargetToDefault()
{
    ISetting* target = Find(GetJobSettings(), GetTargetSettingName());
    if (target == nullptr) {
        return;
    }
    // A target without a default keeps its value.
    if (ISettingValue* defaultValue = target->GetDefaultValue()) {
        target->SetValue(defaultValue, true, true);
    }
}

bool AJSSetValueSetDefaultRGBHeuristic::Applies(ISettingValue const* value) const
{
    return CodeName(value) == "AdobeRGB";
}

bool AJSSetValueSetDefaultNotGrayscaleHeuristic::Applies(ISettingValue const* value) const
{
    return CodeName(value) != "grayscale";
}

// Wraps the shared routine so that an AQVException, for instance from setting the target, does not
// reach the caller. Other exception types still pass.
void AJSSetValueACMHeuristic::SetValue(ISettingValue const* previous, ISettingValue const* value)
{
    try {
        AJSSetValueSetDefaultHeuristic::SetValue(previous, value);
    } catch (AQVException const&) {
        // Ends without a change.
    }
}

bool AJSSetValueACMHeuristic::Applies(ISettingValue const* value) const
{
    return CodeName(value) == "true";
}

// A value lacking the attribute counts as not custom, so the target goes to its default.
bool AJSSetValueSetDefaultIfNotCustomHeuristic::Applies(ISettingValue const* value) const
{
    bool custom = false;
    return !(value->GetBoolAttribute(AQVString("IsCustom"), custom) && custom);
}

// Replaces the shared routine altogether: Applies is not consulted, and the target receives the
// source's value rather than its default.
void AJSSetValueSameAsSourceHeuristic::SetValue(ISettingValue const*, ISettingValue const* value)
{
    DepthGuard guard;
    if (!DepthGuard::Allowed() || value == nullptr) {
        return;
    }
    ISetting* target = Find(GetJobSettings(), GetTargetSettingName());
    if (target == nullptr) {
        return;
    }
    target->SetValue(const_cast<ISettingValue*>(value), true, false);
    // The target's weight is overwritten in either direction, with 0 when the attribute is
    // missing.
    unsigned long weight = 0;
    if (!target->GetIntegerAttribute(AQVString("SettingContainerWeightKey"), weight)) {
        weight = 0;
    }
    target->SetWeight(weight);
}

void AJSSetValueColorSyncAMCAutomaticHeuristic::SetValue(ISettingValue const*, ISettingValue const* value)
{
    DepthGuard guard;
    // A null value gives an empty name, which matches neither mode, so no separate null check is
    // needed.
    std::string const name = CodeName(value);
    if (!DepthGuard::Allowed() || (name != "application-managed" && name != "colorsync")) {
        return;
    }
    Replace(FindRequired(GetJobSettings(), kQVPaperType), "automatic", "qv-premium-plus-photo-paper");
}

// Counterpart of the Hagaki rule below. The two do not trigger each other: this one leaves
// "plain-paper", which is not the "automatic" the other waits for, and the other leaves "Tray1",
// which is not "Hagaki".
void AJSSetValuePaperSourceAutomaticHeuristic::SetValue(ISettingValue const*, ISettingValue const* value)
{
    DepthGuard guard;
    if (!DepthGuard::Allowed() || CodeName(value) != "Hagaki") {
        return;
    }
    Replace(FindRequired(GetJobSettings(), kQVPaperType), "automatic", "plain-paper");
}

void AJSSetValuePaperTypeHagakiHeuristic::SetValue(ISettingValue const*, ISettingValue const* value)
{
    DepthGuard guard;
    if (!DepthGuard::Allowed() || CodeName(value) != "automatic") {
        return;
    }
    Replace(FindRequired(GetJobSettings(), "TRVPaperSource"), "Hagaki", "Tray1");
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
