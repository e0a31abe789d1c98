// Custom paper sizes as CUPS writes them in a job's options.
#ifndef TICKETSETTINGS_CUSTOMSIZETEXT_H
#define TICKETSETTINGS_CUSTOMSIZETEXT_H

#include <legacyutility/ATamselTicketUnique.h>

#include <string_view>

namespace classic {

// "custom.WxH" with an optional unit (pt, in, cm, mm, ft, m), lower case:
// both dimensions in points, finite and positive; false for anything else.
bool ParseCustomSize(std::string_view text, double& width, double& height);

// The job ticket's print settings name as their paper ("media", else
// "PageSize", else "PageRegion") the custom size, in any case, but give no
// size of it.
bool NamesCustomSizeWithoutSize(ATamselTicketUnique const& jobTicket);

}  // namespace classic

#endif
