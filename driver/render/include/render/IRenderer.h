// A renderer turns the pages of one job into the printer's command stream:
// it takes the band lists of the raster data source and hands command bytes
// to the command sender. The printer description names the class for the
// role "ARenderer"; one renderer serves one job.
#ifndef RENDER_IRENDERER_H
#define RENDER_IRENDERER_H

#include <trvutils/ABundle.h>

#include <cstdint>

class ICommandSender;
class IJobSettingsServer;
class IPrinterInformation;
class IPrinterStatus;
class IRasterDataSource;

class IRenderer {
public:
    // The renderer of the class that the printer information names for
    // "ARenderer", initialised (count 1), or null when the class is not
    // registered or cannot be made. Raises what Init raises.
    static IRenderer* Create(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                             IPrinterStatus* printerStatus, trvutils::ABundle const& bundle);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual void StartJob() = 0;
    virtual void EndJob() = 0;
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    // Renders the source's next band list. AQVInternalException
    // "ARenderer::ProcessOneSystemBand - GetBandRef returned NULL band" when
    // the source answers none.
    virtual void ProcessOneSystemBand(IRasterDataSource* source) = 0;
    // Stops the band loop before its next record and the generator before
    // its next row; may run on the job's cancel path while the main thread
    // renders. Purges the sender's queue.
    virtual void Cancel(bool purge) = 0;
    // Keeps the job's objects: the job settings are retained; the sender, the
    // printer information and the printer status are borrowed and must
    // outlive the renderer; the bundle is copied.
    virtual void Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                      IPrinterStatus* printerStatus, trvutils::ABundle const& bundle) = 0;
    // Whether the bands handed to the renderer carry their white rows, and
    // the multiple of pixels a band's width is raised to.
    virtual bool WantsWhiteInfo() const { return true; }
    virtual std::uint32_t GetWidthGranularity() const { return 1; }

protected:
    virtual ~IRenderer() = default;
};

#endif
