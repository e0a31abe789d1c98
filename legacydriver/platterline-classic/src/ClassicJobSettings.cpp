/*
 * Builds the ticket, reads the model's settings, applies the one to the other and validates last,
 * so the check sees the options' values too.
 */
#include <classicentry/ClassicJobSettings.h>

#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/JobTicketFromOptions.h>

namespace classic {

std::unique_ptr<AJobSettings> ReadClassicJobSettings(ACupsOptions const& options, IPrinterInformation& info,
                                                     IJobStateKeeper& status, APDEManager& manager)
{
    ATamselTicketUnique ticket;
    GetJobTicket(options, ticket);
    std::unique_ptr<AJobSettings> settings = manager.ReadJobSettings(&info);
    // Made from the ticket only after GetJobTicket has filled it.
    ATessikSettingsContainer container(ticket);
    manager.ReadJobTicket(settings.get(), ticket, container, &info, &status, false);
    if (!settings->MakeValid(true, true))
        throw AQVNotFoundException("Cannot validate the job settings", 0, nullptr);
    return settings;
}

}  // namespace classic
