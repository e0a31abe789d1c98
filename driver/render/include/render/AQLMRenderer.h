// The renderer of the QLM printers: each rendered record is preceded by a
// dynamic device-information request and handed to the raster generator;
// blank rows go as skip commands; a cancelled page ends with 9600 zero bytes
// before its skips and end-page commands; the job ends with a fixed list that
// feeds the last sheet back for automatic duplex after an odd page count.
#ifndef RENDER_AQLMRENDERER_H
#define RENDER_AQLMRENDERER_H

#include "render/AFeltroonRenderer.h"
#include "render/IQLMBandConsumer.h"

#include <memory>

class AQLMRenderer : public AFeltroonRenderer {
public:
    void StartJob() override;
    void EndJob() override;
    void StartPage() override;
    void EndPage() override;

protected:
    AQLMRenderer() = default;
    ~AQLMRenderer() override;

    void RenderBand(ARasterBandRef const& band, ABucket const& parameters) override;
    void SendSkipRows(ABucket const& parameters) override;
    // "pdl-dynamic-device-info-request"; after an odd page count of an
    // automatic-duplex job "pdl-media-source-preload", "pdl-color-on-page",
    // "pdl-form-feed"; then "pdl-form-feed-banner", "pdl-reset",
    // "pdl-end-job". No group of the description is read.
    CommandKeys GetEndJobCommands() override;
    // Hands the printer's dynamic counter to the PDL server for the next
    // device-information request, where the printer supports it.
    virtual void UpdateDynamicCounter(bool endOfJob);
    // Made on first use.
    virtual IQLMBandConsumer* GetBandConsumer();

private:
    std::unique_ptr<IQLMBandConsumer> bandConsumer_;
};

#endif
