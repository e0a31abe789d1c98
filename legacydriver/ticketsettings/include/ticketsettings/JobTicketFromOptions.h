// A job's CUPS options as a print job ticket.
#ifndef TICKETSETTINGS_JOBTICKETFROMOPTIONS_H
#define TICKETSETTINGS_JOBTICKETFROMOPTIONS_H

#include <frontend/ACupsOptions.h>
#include <legacyutility/ATamselTicketUnique.h>

namespace classic {

// Makes `ticket` refer to a new "com.apple.print.JobTicket" ticket holding
// every option that decodes, placed by its key. The ticket is built from the
// options' escaped text, so a value holding quotes, backslashes or blanks
// stays one value. Any failure raises AQVInternalException "Failed to
// generate job ticket" and leaves `ticket` as it was.
void GetJobTicket(ACupsOptions const& options, ATamselTicketUnique& ticket);

}  // namespace classic

#endif
