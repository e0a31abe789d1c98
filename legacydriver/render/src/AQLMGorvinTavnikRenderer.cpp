/*
 * Adds one command after the inherited PJL header and replaces one PCL key by index, relying on
 * the born-on date staying third in the base list.
 */
#include "legacyrender/AQLMGorvinTavnikRenderer.h"

using trvutils::AQVString;

namespace classic {

void AQLMGorvinTavnikRenderer::SendPJLJobHeader()
{
    AQLMTernorMLKRenderer::SendPJLJobHeader();
    SendCommand(AQVString("pdl-pjl-born-on-date"));
}

CommandKeys AQLMGorvinTavnikRenderer::GetPCLJobHeaderCommands()
{
    CommandKeys keys = AQLMTernorMLKRenderer::GetPCLJobHeaderCommands();
    keys[2] = AQVString("pdl-born-on-date-local");
    return keys;
}

}  // namespace classic
