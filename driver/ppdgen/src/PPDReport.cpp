#include "PPDReport.h"

#include <cstdio>

namespace PPDGeneration {

void ReportPPDProblem(std::string const& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace PPDGeneration
