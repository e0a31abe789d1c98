// The band loop shared by the renderers: blank runs become rows to skip
// (sent as skip commands of at most 1000 rows where the printer wants
// separated white bands), records are mirrored when the job asks for it and
// rendered, progress is reported after every record, and command bytes are
// gathered into whole commands before they go to the sender.
#ifndef RENDER_ARENDERER_H
#define RENDER_ARENDERER_H

#include "render/ACommandSectionList.h"
#include "render/IRenderer.h"

#include <trvutils/ABucket.h>
#include <raster/ARasterBandRef.h>

#include <trvutils/ABundle.h>

#include <atomic>
#include <cstdint>
#include <vector>

class ARenderer : public IRenderer {
public:
    void ProcessOneSystemBand(IRasterDataSource* source) override;
    void Cancel(bool purge) override;
    void Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
              IPrinterStatus* printerStatus, trvutils::ABundle const& bundle) override;

    std::uint64_t GetPageNumber() const noexcept { return pageNumber_; }
    std::uint64_t GetPendingSkipRows() const noexcept { return pendingSkipRows_; }

protected:
    ARenderer() = default;
    ~ARenderer() override;
    ARenderer(ARenderer const&) = delete;
    ARenderer& operator=(ARenderer const&) = delete;

    virtual void BandListReceived(std::vector<ARasterBandRef> const&) {}
    // Sends one skip of "band height" rows; the base sends nothing.
    virtual void SendSkipRows(ABucket const&) {}
    virtual void AddSkipRows(std::uint64_t rows) { pendingSkipRows_ += rows; }
    // Mirrors the record in place when the job asks for mirror printing.
    virtual void PrepareBand(ARasterBandRef& band, ABucket& parameters);
    virtual void RenderBand(ARasterBandRef const& band, ABucket const& parameters) = 0;
    virtual std::uint64_t GetMaxSkipRows() const { return 1000; }
    virtual std::uint64_t LimitSkipRows(std::uint64_t rows);
    // Zero bytes that end a cancelled page's raster data.
    virtual void SendBlankData();
    virtual std::uint64_t GetBlankDataSize() const { return 9600; }

    // Sends the pending skip rows, "band height" set per skip command.
    void FlushSkipRows(ABucket& parameters);
    // Gathers bytes into the pending command (kinds of IPDLCommandProvider.h):
    // a start drops bytes still pending, an end or a whole command hands
    // everything gathered to the sender. A shared buffer is appended without
    // copying; data and length are copied.
    void Gather(std::int32_t kind, trvutils::ABuffer const* shared, void const* data, std::uint64_t length);
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    void BeginPageCount() noexcept
    {
        ++pageNumber_;
        pendingSkipRows_ = 0;
    }

    IPrinterInformation* printerInfo_ = nullptr;
    IPrinterStatus* printerStatus_ = nullptr;
    IJobSettingsServer* jobSettings_ = nullptr;
    ICommandSender* sender_ = nullptr;
    trvutils::ABundle bundle_;

private:
    void ReportProgress(float progress);

    std::atomic<bool> cancelled_{false};
    std::uint64_t pageNumber_ = 0;
    std::uint64_t pendingSkipRows_ = 0;
    ACommandSectionList pending_;
};

#endif
