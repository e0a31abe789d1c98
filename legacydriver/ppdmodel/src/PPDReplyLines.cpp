#include <ppdmodel/PPDReplyLines.h>

#include "PPDSyntax.h"

#include <iostream>
#include <sstream>

namespace PPD {

namespace {

// The standard error stream writes through at every insertion: the line is
// put together first, so that it leaves in one piece, then flushed.
void PrintLine(char const* prefix, AQVString const& line)
{
    std::ostringstream text;
    text << prefix << line << '\n';
    std::cerr << text.str();
    std::cerr.flush();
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
