// Problems found while a PPD is written or read go to standard error as
// plain lines, without a CUPS message-kind prefix.
#ifndef PPDGEN_PPDREPORT_H
#define PPDGEN_PPDREPORT_H

#include <string>

namespace PPDGeneration {

// Writes text as it is, in one write.
void ReportPPDProblem(std::string const& text);

// How many problems were reported so far (PPD work runs on one thread).
unsigned long ReportedPPDProblems();

}  // namespace PPDGeneration

#endif
