// The reply lines of the repository server, also the printers of the
// validation findings: "WAR ", "FIN " or "ERR ", the line as UTF-8 and a line
// feed on the standard error stream, flushed.
#ifndef PPDMODEL_PPDREPLYLINES_H
#define PPDMODEL_PPDREPLYLINES_H

#include <ppdmodel/PPDOutput.h>

namespace PPD {

void PrintWarning(AQVString const& line);
void PrintFinish(AQVString const& line);
void PrintError(AQVString const& line);

}  // namespace PPD

#endif
