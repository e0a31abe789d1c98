// The Ternor renderer with its own job header: a PJL born-on date before
// the PCL job header, whose third command is the local born-on date.
#ifndef LEGACYRENDER_AQLMGORVINTAVNIKRENDERER_H
#define LEGACYRENDER_AQLMGORVINTAVNIKRENDERER_H

#include "legacyrender/AQLMTernorMLKRenderer.h"

namespace classic {

class AQLMGorvinTavnikRenderer : public AQLMTernorMLKRenderer {
protected:
    void SendPJLJobHeader() override;
    CommandKeys GetPCLJobHeaderCommands() override;
};

}  // namespace classic

#endif
