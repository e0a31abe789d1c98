#include <ppdmodel/PPDReplyLines.h>

#include "PPDSyntax.h"

#include <iostream>

namespace PPD {

namespace {

void PrintLine(char const* prefix, AQVString const& line)
{
    std::cerr << prefix << line;
    EndLine(std::cerr);
}

}  // namespace

void PrintWarning(AQVString const& line)
{
    PrintLine("WAR ", line);
}

void PrintFinish(AQVString const& line)
{
    PrintLine("FIN ", line);
}

void PrintError(AQVString const& line)
{
    PrintLine("ERR ", line);
}

}  // namespace PPD
