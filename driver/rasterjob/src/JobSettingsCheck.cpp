/*
 * Collects the settings a job asks for and checks or rewrites its custom paper.
 * BuildSettingsContainer joins the job's options with the PPD, and ApplyApplicationSettings reads
 * such a container into the job settings. CheckPaperSize turns the paper state into an error code,
 * while RewriteCustomPaperRects replaces the paper values with a copy that carries the margins.
 * The last two work on the current values of the settings, so they see whatever was selected
 * before them.
 */
#include <rasterjob/JobSettingsCheck.h>

#include <rasterjob/CustomPaperCheck.h>

#include <frontend/ACupsOptions.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFactory.h>
#include <printerdb/ACompoundSettingsContainer.h>
#include <printerdb/AJobDictionarySettingsContainer.h>
#include <printerdb/APPDFileSettingsContainer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IStatusInterpreter.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <memory>
#include <vector>

using trvutils::AQVString;
namespace js = com_trv_cups_disc_printer_util_1_0_0;
namespace codenames = js::codenames;

namespace {

// Job options that may never switch the debug dumps on.
char const* const kDumpSettings[] = {codenames::kQVPrintToDisk, codenames::kQVDumpRawImage};

// Null stands both for an unknown setting and for one without a value, so callers need a single
// test.
js::ISettingValue* CurrentValue(js::IJobSettings& settings, char const* name)
{
    js::ISetting* setting = settings.SettingFromCodeName(AQVString(name));
    return setting != nullptr ? setting->GetValue() : nullptr;
}

// A missing value, a missing attribute and a false one all read as false.
bool ReadsTrue(js::ISettingValue const* value, char const* key)
{
    bool flag = false;
    return value != nullptr && value->GetBoolAttribute(AQVString(key), flag) && flag;
}

bool BooleanValue(js::ISettingValue const* value)
{
    bool flag = false;
    return value != nullptr && value->GetBooleanValue(flag) && flag;
}

// Without a paper source the name is empty, and the printer information is asked with that empty
// name.
AQVString SourceName(js::IJobSettings& settings)
{
    js::ISettingValue* source = CurrentValue(settings, codenames::kTRVPaperSource);
    return source != nullptr ? source->GetCodeName() : AQVString();
}

}  // namespace

// Null means that nothing could be read or that something threw; no exception leaves this
// function.
js::ISettingsContainer* BuildSettingsContainer(ACupsOptions const& options, PPDView const* ppd)
{
    try {
        // Keeps the parts alive until the compound container has been created from them; on a
        // throw they are let go as well.
        std::vector<ASharedObjectPtr<js::ISettingsContainer>> held;
        if (CFMutableDictionaryRef dictionary = options.GetJobDictionary()) {
            // The dump switches must go before the container is made from the dictionary, so that
            // a job cannot bring them in.
            for (char const* name : kDumpSettings)
                CFDictionaryRemoveValue(dictionary, AQVString(name).GetCFString());
            held.emplace_back(AJobDictionarySettingsContainer::Create(dictionary), false);
            CFRelease(dictionary);
        }
        held.emplace_back(APPDFileSettingsContainer::Create(ppd), false);
        // The job's options come before the PPD in this list, and a part that could not be created
        // is left out.
        std::vector<js::ISettingsContainer*> reading;
        for (auto const& container : held) {
            if (container)
                reading.push_back(container.Get());
        }
        if (reading.empty())
            return nullptr;
        return ACompoundSettingsContainer::Create(reading, {}, false);
    } catch (...) {
        return nullptr;
    }
}

// Selects the choice of a setting that compares equal to the boolean. False means that the setting
// or such a choice does not exist, and then nothing is changed.
bool SelectBooleanValue(js::IJobSettings& settings, char const* name, bool value)
{
    js::ISetting* setting = settings.SettingFromCodeName(AQVString(name));
    if (setting == nullptr)
        return false;
    std::unique_ptr<js::ISettingValueComparator> comparator(js::SettingValueComparatorFactory::CreateBoolCmp(value));
    js::ISettingValue* choice = comparator ? setting->FindValue(comparator.get()) : nullptr;
    if (choice == nullptr)
        return false;
    setting->SetValue(choice, true, false);
    return true;
}

void ApplyApplicationSettings(js::IJobSettings& settings, js::ISettingsContainer& container)
{
    // The lock is selected before the container is read; a model without this setting is read all
    // the same.
    SelectBooleanValue(settings, codenames::kQVApplicationSettingsLocked, true);
    settings.ReadFromContainer(&container, nullptr);
}

// Gives the error code for the job's paper. Paper that is not custom passes, and so does a check
// cut short by an AQVException.
std::int32_t CheckPaperSize(js::IJobSettings& settings, IPrinterInformation& information)
{
    try {
        if (BooleanValue(CurrentValue(settings, codenames::kQVInvalidPaperSize))) {
            // The bad size is replaced by the default before the error is returned, so the
            // settings hold a usable paper if the job goes on.
            js::ISetting* physical = settings.SettingFromCodeName(AQVString(codenames::kQVPhysicalPaperSize));
            if (physical != nullptr) {
                if (js::ISettingValue* fallback = physical->GetDefaultValue())
                    physical->SetValue(fallback, true, false);
            }
            return kBadCustomMediaSizeError;
        }
        js::ISettingValue* paper = CurrentValue(settings, codenames::kQVPhysicalPaperSize);
        if (!ReadsTrue(paper, "IsCustom"))
            return kNoQVInternalError;
        AQVString const source = SourceName(settings);
        // Both questions are put for the current source, since custom paper may be supported from
        // it and still not be allowed.
        if (!information.SupportsCustomPaper(source) || !information.AllowsPrintingOnCustomPaper(source))
            return kCustomMediaSizeNotSupportedError;
        // Limits come as {min length, min width, max length, max width}.
        PMRect const limits = information.GetCustomPaperLimits(source, PMResolution{72, 72});
        PMRect rect{0, 0, 0, 0};
        // Without a rectangle there is nothing to measure, so the size is not refused.
        if (!paper->GetRectAttribute(AQVString("PaperRect"), rect))
            return kNoQVInternalError;
        // Limits travel in the edge fields of a PMRect: limits of {200, 200, 400, 300} accept a
        // length of 400 and a width of 300, as the bounds are inclusive.
        if (!CustomPaperFitsLimits({rect.top, rect.left, rect.bottom, rect.right},
                                   {limits.top, limits.left, limits.bottom, limits.right}))
            return kBadCustomMediaSizeError;
    } catch (trvutils::AQVException const&) {
    }
    return kNoQVInternalError;
}

// Returns true only when the custom paper was rewritten; other paper leaves the settings, the
// document name included, untouched.
bool RewriteCustomPaperRects(js::IJobSettings& settings, IPrinterInformation& information, AQVString const& title)
{
    try {
        js::ISettingValue* paper = CurrentValue(settings, codenames::kQVPaperInfo);
        if (!ReadsTrue(paper, "IsCustom"))
            return false;
        PMRect rect{0, 0, 0, 0};
        if (!paper->GetRectAttribute(AQVString("PaperRect"), rect))
            return false;
        // Asked at 72 dpi, the margins are in points.
        PMRect const m = information.GetCustomPaperMargins(SourceName(settings), rect, PMResolution{72, 72});
        CustomPaperRects const r =
            ApplyCustomPaperMargins({rect.top, rect.left, rect.bottom, rect.right}, {m.top, m.left, m.bottom, m.right});
        trvutils::ADictionary entries;
        char const* const pageKeys[] = {"PageRectTop", "PageRectLeft", "PageRectBottom", "PageRectRight"};
        char const* const paperKeys[] = {"PaperRectTop", "PaperRectLeft", "PaperRectBottom", "PaperRectRight"};
        // Names the eight attributes to replace in the clone; each key needs its entry in the
        // dictionary, so both are filled in one loop.
        std::vector<AQVString> keys;
        for (int i = 0; i < 4; ++i) {
            entries.SetData(AQVString(pageKeys[i]), r.page[i]);
            entries.SetData(AQVString(paperKeys[i]), r.paper[i]);
            keys.emplace_back(pageKeys[i]);
            keys.emplace_back(paperKeys[i]);
        }
        // The current value is cloned, not edited, so its other holders keep their rectangles.
        ASharedObjectPtr<js::ISettingValue> copy(paper->CloneWithAttributes(entries, keys.data(), keys.size()), false);
        if (!copy)
            return false;
        // The three paper settings get the same copy so that they agree on the rectangles; one the
        // model lacks is skipped.
        for (char const* name :
             {codenames::kQVPaperInfo, codenames::kQVSelectedPhysicalPaperSize, codenames::kQVPhysicalPaperSize}) {
            if (js::ISetting* setting = settings.SettingFromCodeName(AQVString(name)))
                setting->SetValue(copy.Get(), true, false);
        }
        if (js::ISetting* document = settings.SettingFromCodeName(AQVString(codenames::kQVDocumentName))) {
            ASharedObjectPtr<js::ISettingValue> name(js::SettingValueFactory::CreateString(title), false);
            if (name)
                document->SetValue(name.Get(), true, false);
        }
        return true;
    } catch (trvutils::AQVException const&) {
        return false;
    }
}
