/*
 * Counts each reported problem and writes its text unchanged to standard error, flushing after
 * every write.
 */
#include "PPDReport.h"

#include <cstdio>

namespace PPDGeneration {

namespace {
unsigned long gReported = 0;
}

unsigned long ReportedPPDProblems()
{
    return gReported;
}

void ReportPPDProblem(std::string const& text)
{
    ++gReported;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace PPDGeneration
