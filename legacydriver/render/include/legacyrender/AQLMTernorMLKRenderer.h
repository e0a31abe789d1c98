// The renderer of the printers whose render modes may deliver pages without
// a black plane: the job's raster format decides once, at initialisation,
// whether pages announce "-krgb" and send a black-plane row before each
// colour row, or announce "-rgb" and send colour rows only. Every page
// begins with the media-source command.
#ifndef LEGACYRENDER_AQLMTERNORMLKRENDERER_H
#define LEGACYRENDER_AQLMTERNORMLKRENDERER_H

#include "legacyrender/AQLMRenderer.h"

namespace classic {

class AQLMTernorMLKRenderer : public AQLMRenderer {
public:
    // The base's initialisation, then the black-plane decision from the
    // job's raster format (no format: no black plane).
    void Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
              IPrinterStatus* printerStatus, trvutils::ABundle const& bundle) override;

    bool SendsBlackPlane() const override { return blackPlane_; }

protected:
    CommandKeys GetBeginPageCommands() override;

private:
    bool blackPlane_ = false;
};

}  // namespace classic

#endif
