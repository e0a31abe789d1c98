// A job's settings filled from its print ticket.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATicketSettingsContainer.h>

#include <legacyutility/SetSettingByCodeString.h>
#include <legacyutility/SettingCodeNames.h>

#include "CustomSizeText.h"
#include "TicketNumber.h"

#include <PrintCore/PMTicket.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace classic {

namespace {

AQVString TicketCodeName(std::size_t code)
{
    return AQVString(kSettingCodeNames[code]);
}

// One key's handling: whatever fails leaves its setting as it was.
template <class F>
void Guarded(F const& handle)
{
    try {
        handle();
    } catch (...) {
    }
}

// Throws for a setting the job does not have; inside Guarded that simply skips the key.
ASetting& Setting(AJobSettings* settings, std::size_t code)
{
    ASetting* const setting = settings->SettingFromCodeName(TicketCodeName(code));
    if (setting == nullptr)
        throw AQVNotFoundException("No such setting in APDEManager::ReadTicketPrintSettings", 0, nullptr);
    return *setting;
}

// The setting takes the valid value the model maps the ticket's number to.
template <class T, class Number>
void ReadMapped(ATamselTicketUnique const& ticket, char const* key, std::size_t code, AJobSettings* settings,
                IPrinterInformation* info)
{
    // The setting is touched only in the last step, after the number has been read and mapped. A
    // key missing from the ticket or a setting missing from the job therefore changes nothing.
    Guarded([&] {
        Number const number = GetTicketNumber<Number>(ticket, key);
        ASetting& setting = Setting(settings, code);
        AQVString const mapped = info->GetTicketMapping(static_cast<std::int32_t>(number), TicketCodeName(code));
        SetSettingByCodeString<T>(&setting, mapped);
    });
}

}  // namespace

// Fills the settings in layers: first the container's values, then the repair and check of the
// paper, then the ticket's own print keys, which can override what the container gave. The order
// matters, as each step works on what the one before left.
void APDEManager::ReadJobTicket(AJobSettings* settings, ATamselTicketUnique const& jobTicket,
                                trvutils::ISettingsContainer& container, IPrinterInformation* info,
                                IJobStateKeeper* status, bool makeValid)
{
    if (info == nullptr || status == nullptr || settings == nullptr)
        throw AQVBadParameterException("Bad parameter in APDEManager::ReadJobTicket", 0, nullptr);
    if (ASetting* const locked = settings->SettingFromCodeName(TicketCodeName(kSettingApplicationSettingsLocked)))
        locked->SetValue(ASettingValue(true), false, true);
    // A paper that names the custom size without a size of it is no size:
    // the job keeps the paper it had, and reports the bad custom size.
    std::vector<std::pair<ASetting*, ASettingValue>> papers;
    // The values must be saved before ReadFromContainer, which may overwrite them. Settings the
    // job lacks are left out of the list.
    for (std::size_t const code : {kSettingPaperInfo, kSettingPhysicalPaperSize, kSettingSelectedPhysicalPaperSize})
        if (ASetting* const paper = settings->SettingFromCodeName(TicketCodeName(code)))
            papers.emplace_back(paper, paper->GetValue());
    settings->ReadFromContainer(&container, true);
    if (NamesCustomSizeWithoutSize(jobTicket)) {
        // A paper setting that had no value before is not put back to empty; it keeps what the
        // container gave it.
        for (auto const& [paper, kept] : papers)
            if (!kept.empty())
                paper->SetValue(kept, false, true);
        status->SetJobState(6);
    }
    // Done after the kept papers are back, so the check sees the restored paper and not the custom
    // one without a size.
    ValidateCustomPaperSize(info, status, settings);
    ReadTicketPrintSettings(jobTicket, settings, info);
    // Last, so that it covers the values from the ticket's print keys as well.
    if (makeValid)
        settings->MakeValid(false, false);
}

// Starts from the settings ReadJobSettings gives for the model and lays the ticket over them. The
// container is built over the print settings ticket alone, while the whole job ticket is passed on
// beside it for the direct key lookups. An exception from the container's constructor, or from
// anything else here, ends the reading without a result.
std::unique_ptr<AJobSettings> APDEManager::ReadJobTicket(ATamselTicketUnique const& jobTicket,
                                                         IPrinterInformation* info, IJobStateKeeper* status)
{
    if (info == nullptr || status == nullptr)
        throw AQVBadParameterException("Bad parameter in APDEManager::ReadJobTicket", 0, nullptr);
    std::unique_ptr<AJobSettings> settings = ReadJobSettings(info);
    ATamselTicketUnique const printSettings = jobTicket.GetPrintSettingsTicket();
    ATicketSettingsContainer container(printSettings);
    ReadJobTicket(settings.get(), jobTicket, container, info, status, true);
    return settings;
}

// Each key is handled under its own guard, so one that fails does not stop those after it. Null
// arguments make this return quietly, where ReadJobTicket throws.
void APDEManager::ReadTicketPrintSettings(ATamselTicketUnique const& jobTicket, AJobSettings* settings,
                                          IPrinterInformation* info)
{
    if (settings == nullptr || info == nullptr)
        return;
    ReadMapped<AEnumeratedValueType<ColorOptions>, std::int32_t>(jobTicket, "com.apple.print.PrintSettings.PMColorMode",
                                                                 kSettingColorMode, settings, info);
    ReadMapped<AEnumeratedValueType<PrintQualityMode>, std::uint32_t>(
        jobTicket, "com.apple.print.PrintSettings.PMQuality", kSettingPrintQuality, settings, info);
    ReadMapped<APaperTypeUnique, std::uint32_t>(jobTicket, "com.apple.print.PrintSettings.PMPaperType",
                                                kSettingPaperType, settings, info);
    ReadMapped<APaperSourceUnique, std::uint32_t>(jobTicket, "com.apple.print.PrintSettings.PMPaperSource",
                                                  kSettingPaperSource, settings, info);
    // Profiles are not mapped through the model like the keys above; the ticket's number is
    // compared directly with the identifiers of the setting's valid profiles. Without a match the
    // setting stays as it is.
    Guarded([&] {
        std::uint32_t const number =
            GetTicketNumber<std::uint32_t>(jobTicket, "com.apple.print.PrintSettings.PMColorSyncProfileID");
        ASetting& setting = Setting(settings, kSettingColorSyncProfile);
        std::vector<AColorSyncProfileUnique> profiles;
        // All entries are converted before the first comparison, so one that is not a profile
        // makes the whole key fail, even if a match comes before it.
        for (auto const& entry : setting.GetAllValidValues())
            profiles.push_back(variant_cast<AColorSyncProfileUnique>(entry.second));
        for (AColorSyncProfileUnique const& profile : profiles) {
            // Widening the unsigned number keeps large identifiers positive: 4000000000 is
            // compared as 4000000000, not as a negative value.
            if (profile.GetProfileID() == static_cast<long long>(number)) {
                setting.SetValue(ASettingValue(profile), false, true);
                return;
            }
        }
    });
    Guarded([&] {
        ASetting& setting = Setting(settings, kSettingDuplex);
        // A duplex mode of 0 is final here: the ticket can change a mode that is already set, but
        // cannot turn one on.
        if (variant_cast<DuplexMode>(setting.GetValue()) == 0)
            return;
        std::int32_t const number =
            GetTicketNumber<std::int32_t>(jobTicket, "com.apple.print.PrintSettings.PMDuplexing");
        // Only 1 selects kDuplexNone. Every other number, 2 and 3 alike, gives kDuplexNoTumble, so
        // the ticket's number does not choose between binding edges.
        setting.SetValue(ASettingValue(number == 1 ? kDuplexNone : kDuplexNoTumble), true, true);
    });
}

}  // namespace classic
