/*
 * Decides what a setting takes when a container offers it a value. Each heuristic gets the offer
 * in a holder and edits that holder in place: leaving it alone accepts the offer, pointing it at
 * another value replaces the offer, and emptying it withdraws the offer. The setting is looked up
 * by name on each call and nothing is stored between calls. A separate lock setting steers some of
 * them: paper sizes are refused while it is "true", size info then keeps its current value, and
 * colour matching acts only while the lock has some other value.
 */
#include "heuristics/AJSReadFromContainerHeuristics.h"

#include "heuristics/HeuristicLookups.h"

#include <jobsettings/APaperSize.h>
#include <jobsettings/EnabledState.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingValueComparator.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <trvutils/ADictionary.h>

#include <PrintCore/PMDefinitions.h>

#include <cmath>
#include <memory>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using namespace trvutils::codenames;
using heuristics::CodeName;
using heuristics::Find;

namespace {

HeuristicRegistrar<AJSReadFromContainerPaperSizeHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar1("AJSReadFromContainerPaperSizeHeuristic");
HeuristicRegistrar<AJSReadFromContainerCustomBorderlessHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar2("AJSReadFromContainerCustomBorderlessHeuristic");
HeuristicRegistrar<AJSReadFromContainerTumbleModeHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar3("AJSReadFromContainerTumbleModeHeuristic");
HeuristicRegistrar<AJSReadFromContainerPaperTypeHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar4("AJSReadFromContainerPaperTypeHeuristic");
HeuristicRegistrar<AJSReadFromContainerNASkipHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar5("AJSReadFromContainerNASkipHeuristic");
HeuristicRegistrar<AJSReadFromContainerSizeInfoHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar6("AJSReadFromContainerSizeInfoHeuristic");
HeuristicRegistrar<AJSReadFromContainerColorMatchingHeuristic, IJSRFCHeuristic> const
    gReadFromContainerRegistrar7("AJSReadFromContainerColorMatchingHeuristic");

constexpr char const* kLockName = kQVSizeInfoReadingLocked;

ISettingValue* ValueNamed(ISetting* setting, char const* name)
{
    // The temporary AQVString lives until the whole call has ended, so the CFString taken from it
    // is still valid during the lookup.
    return setting->FindValueByCodeName(AQVString(name).GetCFString());
}

// Tests the flag with a mask, so other flags set in the enabled state make no difference.
bool NotApplicable(ISetting* setting)
{
    return (static_cast<unsigned long>(setting->GetEnabledState()) & kNotApplicable) != 0;
}

// The lock setting's value: null when the setting or its value is missing.
ISettingValue* LockValue(IJobSettings* jobSettings)
{
    ISetting* lock = Find(jobSettings, AQVString(kLockName));
    return lock != nullptr ? lock->GetValue() : nullptr;
}

// A missing lock setting or value gives an empty name and so counts as unlocked.
bool Locked(IJobSettings* jobSettings)
{
    return CodeName(LockValue(jobSettings)) == "true";
}

// A rectangle that cannot be read comes back as four zeros, whatever the failed call may have left
// in the output.
PMRect Rect(ISettingValue const* value, char const* key)
{
    PMRect out{0.0, 0.0, 0.0, 0.0};
    if (!value->GetRectAttribute(AQVString(key), out)) {
        return PMRect{0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

// Takes ownership of the comparator and deletes it once the search is over. A null comparator
// finds nothing. Callers that keep the result take their own reference.
ISettingValue* FindBy(ISetting* setting, ISettingValueComparator* made)
{
    std::unique_ptr<ISettingValueComparator> predicate(made);
    return predicate ? setting->FindValue(predicate.get()) : nullptr;
}

}  // namespace

// Looks for the setting's counterpart of the offered size in falling order of certainty: same code
// name, then the alternative name, then the PPD name, then the user name. The first hit must also
// agree in size; otherwise the "custom" value stands in. The holder then gets a clone of the offer
// carrying attributes of the counterpart.
void AJSReadFromContainerPaperSizeHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    bool locked = false;
    // A lock that cannot be read counts as open, so a failing lookup does not block the paper
    // size.
    try {
        locked = Locked(GetJobSettings());
    } catch (...) {
        locked = false;
    }
    if (locked) {
        holder.Reset();
        return;
    }
    ISetting* setting = Find(GetJobSettings(), GetSettingName());
    ISettingValue const* v = holder.Get();
    if (setting == nullptr || v == nullptr) {
        return;
    }
    ISettingValue* match = setting->FindValueByCodeName(v->GetCodeName().GetCFString());
    if (match == nullptr) {
        AQVString alternative;
        if (!v->GetStringAttribute(AQVString("Alt-name"), alternative)) {
            alternative = AQVString("");
        }
        match = setting->FindValueByCodeName(alternative.GetCFString());
    }
    if (match == nullptr) {
        match = FindBy(setting, SettingValueComparatorFactory::CreatePPDNamePaperSizeCmp(v->GetCodeName()));
    }
    if (match == nullptr) {
        match = FindBy(setting, SettingValueComparatorFactory::CreateUserNameCmp(v->GetUserName()));
    }
    // A shared name is not enough: width and height must each differ by less than 1.0. A width of
    // 612 matches 612.5, but 613 is refused. Only the extents are compared, so a shifted origin
    // does not matter. A refused hit is not followed by a search with the remaining comparators.
    if (match != nullptr) {
        PMRect const a = Rect(v, "PaperRect");
        PMRect const b = Rect(match, "PaperRect");
        if (std::fabs((a.right - a.left) - (b.right - b.left)) >= 1.0 ||
            std::fabs((a.bottom - a.top) - (b.bottom - b.top)) >= 1.0) {
            match = nullptr;
        }
    }
    // Reached when no name matched or when the sizes disagreed. Without a "custom" value the
    // holder keeps the offer untouched.
    if (match == nullptr) {
        match = ValueNamed(setting, "custom");
        if (match == nullptr) {
            return;
        }
    }
    ADictionary attributes;
    attributes.Create();
    match->WriteAttributes(attributes);
    AQVString const keys[] = {AQVString("CodeName"), AQVString("UserName"),  AQVString("Autoduplex"),
                              AQVString("Banner"),   AQVString("FullBleed"), AQVString("PPD-name")};
    // The clone is made from the offer, not from the counterpart; the counterpart supplies the
    // dictionary. The false flag hands the new object's reference to the pointer without taking
    // another.
    ASharedObjectPtr<ISettingValue> copy(v->CloneWithAttributes(attributes, keys, std::size(keys)), false);
    holder = copy;
}

// Runs the paper size translation first and then swaps a custom size without margins for the
// setting's "custom-borderless" value. The first step stands outside the try block, so its
// exceptions reach the caller, while a failure in the second step leaves the translated size in
// place.
void AJSReadFromContainerCustomBorderlessHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    AJSReadFromContainerPaperSizeHeuristic::ReadFromContainer(holder);
    // The base leaves the holder empty when the lock is on.
    if (!holder) {
        return;
    }
    try {
        bool custom = false;
        if (!holder->GetBoolAttribute(AQVString("IsCustom"), custom) || !custom) {
            return;
        }
        PMRect const p = Rect(holder.Get(), "PaperRect");
        PMRect const q = Rect(holder.Get(), "PageRect");
        double const epsilon = 2.220446049250313e-16;
        // No margins means that paper and page rectangles agree on all four edges. The tolerance
        // is so small that edges of 612 and 612.001 already count as different.
        if (!(std::fabs(p.top - q.top) < epsilon && std::fabs(p.left - q.left) < epsilon &&
              std::fabs(p.bottom - q.bottom) < epsilon && std::fabs(p.right - q.right) < epsilon)) {
            return;
        }
        ISetting* setting = Find(GetJobSettings(), GetSettingName());
        ISettingValue* borderless = setting != nullptr ? ValueNamed(setting, "custom-borderless") : nullptr;
        if (borderless == nullptr) {
            return;
        }
        ADictionary attributes;
        attributes.Create();
        borderless->WriteAttributes(attributes);
        // The borderless value's own attributes are written first, so the rectangles of the actual
        // size must go in after them.
        APaperSize::WriteRectAttributes(attributes, p, q);
        ASharedObjectPtr<ISettingValue> copy(borderless->CloneWithAttributes(attributes, nullptr, 0), false);
        if (copy) {
            holder = copy;
        }
    } catch (...) {
        // The holder keeps what it has.
    }
}

// Forces "simplex" while the setting is not applicable, whatever was offered and even if the
// holder was empty. An applicable setting keeps the offer.
void AJSReadFromContainerTumbleModeHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    ISetting* setting = Find(GetJobSettings(), GetSettingName());
    if (setting == nullptr || !NotApplicable(setting)) {
        return;
    }
    if (ISettingValue* simplex = ValueNamed(setting, "simplex")) {
        holder.Reset(simplex, true);
    }
}

// Swaps the offered object for the setting's own value of the same code name. A name the setting
// does not know leaves the offer as it is.
void AJSReadFromContainerPaperTypeHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    if (!holder) {
        return;
    }
    ISetting* setting = Find(GetJobSettings(), GetSettingName());
    if (setting == nullptr) {
        return;
    }
    if (ISettingValue* own = setting->FindValueByCodeName(holder->GetCodeName().GetCFString())) {
        holder.Reset(own, true);
    }
}

// Puts the setting's current value in place of the offer while the setting is not applicable, so
// the container's value is not taken over.
void AJSReadFromContainerNASkipHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    ISetting* setting = Find(GetJobSettings(), GetSettingName());
    if (setting != nullptr && NotApplicable(setting)) {
        holder.Reset(setting->GetValue(), true);
    }
}

void AJSReadFromContainerSizeInfoHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    try {
        if (!Locked(GetJobSettings())) {
            return;
        }
        ISetting* setting = Find(GetJobSettings(), GetSettingName());
        if (setting == nullptr) {
            return;
        }
        // From here the setting keeps its present value, and its weight is set to the container
        // weight, or to 0 when that attribute is missing. Failures after this step do not bring
        // the offer back.
        holder.Reset(setting->GetValue(), true);
        unsigned long weight = 0;
        if (!setting->GetIntegerAttribute(AQVString("SettingContainerWeightKey"), weight)) {
            weight = 0;
        }
        setting->SetWeight(weight);
    } catch (...) {
        // The rule ends here.
    }
}

void AJSReadFromContainerColorMatchingHeuristic::ReadFromContainer(ASharedObjectPtr<ISettingValue>& holder)
{
    ISettingValue* lock = LockValue(GetJobSettings());
    // A missing lock and a lock that is "true" both end the rule; it needs a lock value that says
    // something else.
    if (lock == nullptr || CodeName(lock) == "true") {
        return;
    }
    ISetting* setting = Find(GetJobSettings(), GetSettingName());
    if (setting == nullptr) {
        return;
    }
    if (ISettingValue* four = FindBy(setting, SettingValueComparatorFactory::CreateIntCmp(4))) {
        holder.Reset(four, true);
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
