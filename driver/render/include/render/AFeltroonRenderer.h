// The job and page commands of a renderer: which command keys begin and end
// a job or a page is data of the printer description (command groups read
// through the printer's PDL command provider), and the bytes of each key come
// from the job's PDL server. Also the command face that the raster
// generator writes through.
#ifndef RENDER_AFELTROONRENDERER_H
#define RENDER_AFELTROONRENDERER_H

#include "render/ARenderer.h"
#include "render/IPDLCommandProvider.h"

#include <trvutils/AQVString.h>

#include <vector>

class IPDLProvider;
class IPDLServer;

using CommandKeys = std::vector<trvutils::AQVString>;

class AFeltroonRenderer : public ARenderer, public IPDLCommandProvider {
public:
    void StartJob() override;
    void EndJob() override;
    void StartPage() override;
    void EndPage() override;
    // Makes the job's PDL server; AQVInternalException when the printer
    // description names none that is registered.
    void Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
              IPrinterStatus* printerStatus, trvutils::ABundle const& bundle) override;

    trvutils::ABuffer GetCommand(trvutils::AQVString const& key) override;
    void SendBuffer(trvutils::AQVString const& key, trvutils::ABuffer const& bytes, std::int32_t kind) override;
    void SendBytes(trvutils::AQVString const& key, void const* data, std::uint64_t length, std::int32_t kind) override;
    bool IsCancelled() override { return Cancelled(); }

protected:
    AFeltroonRenderer() = default;
    ~AFeltroonRenderer() override;

    // AQVInternalException when the printer information has none.
    virtual IPDLProvider* GetPDLProvider();
    virtual IPDLServer* GetPDLServer() { return pdlServer_; }
    // "begin-job initial-reset", "begin-job pjl-job-header", "begin-job
    // pcl-job-header": a missing group ends the gathering, keeping the keys
    // gathered before it.
    virtual CommandKeys GetBeginJobCommands();
    // "end-job"; none when the group is missing.
    virtual CommandKeys GetEndJobCommands();
    // "begin-page" and "end-page", read until a page finds them.
    virtual CommandKeys GetBeginPageCommands();
    virtual CommandKeys GetEndPageCommands();

    // Each key's bytes from the PDL server, as a whole command.
    void SendCommands(CommandKeys const& keys);
    void SendCommand(trvutils::AQVString const& key);
    // Appends the keys of the group; AQVNotFoundException when it is missing.
    void AppendGroup(char const* group, CommandKeys& keys);
    // The QLM job's closing keys: after an odd page count of a job printed
    // on both sides with automatic feed, a blank page ("pdl-media-source-
    // preload", "pdl-color-on-page", "pdl-form-feed"); then
    // "pdl-form-feed-banner", "pdl-reset", "pdl-end-job".
    void AppendQLMEndOfJob(CommandKeys& keys);
    // The QLM page's end: a cancelled page first ends its raster data with
    // zero bytes; the rows still skipped are sent before the end-page keys.
    void EndQLMPage();

private:
    CommandKeys CachedGroup(char const* group, CommandKeys& cache);

    IPDLServer* pdlServer_ = nullptr;
    CommandKeys beginPageCommands_;
    CommandKeys endPageCommands_;
};

#endif
