/*
 * Drives rendering band by band: each band from the raster source is either counted as rows to
 * skip or prepared and rendered through RenderBand. Skipped rows pile up and are flushed just
 * before the next band with content, so they precede it in the output. Command sections gather in
 * one pending list until a closing kind sends them together. Init must run first, as the band loop
 * uses the printer information without a null check.
 */
#include "render/ARenderer.h"

#include "render/ICommandSender.h"
#include "render/IRasterDataSource.h"

#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/AFlipImageProcessor.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <vector>

ARenderer::~ARenderer()
{
    if (jobSettings_ != nullptr)
        jobSettings_->Release();
}

void ARenderer::Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                     IPrinterStatus* printerStatus, trvutils::ABundle const& bundle)
{
    if (jobSettings == nullptr || printerInfo == nullptr)
        throw trvutils::AQVBadParameterException("ARenderer::Init - no job settings or printer information");
    // Retained before the old one is released, so passing the same server again cannot free it in
    // between. The other pointers are only stored and must stay valid while this object uses them.
    jobSettings->Retain();
    if (jobSettings_ != nullptr)
        jobSettings_->Release();
    jobSettings_ = jobSettings;
    sender_ = sender;
    printerInfo_ = printerInfo;
    printerStatus_ = printerStatus;
    bundle_ = bundle;
}

void ARenderer::ProcessOneSystemBand(IRasterDataSource* source)
{
    std::vector<ARasterBandRef> const* list = source != nullptr ? source->GetBandRef() : nullptr;
    if (list == nullptr)
        throw trvutils::AQVInternalException("ARenderer::ProcessOneSystemBand - GetBandRef returned NULL band");
    BandListReceived(*list);
    bool const skipsWhite = printerInfo_->CanSkipWhiteSpace();
    for (std::size_t i = 0; i < list->size() && !Cancelled(); ++i) {
        // A copy, since PrepareBand may change the reference while the list belongs to the source.
        ARasterBandRef band = (*list)[i];
        if (skipsWhite) {
            if (band.white == 0xFF) {
                AddSkipRows(band.rows);
                ReportProgress(band.progress);
                continue;
            }
            ABucket widthParameters;
            widthParameters.Set("band width", std::uint64_t{band.width});
            FlushSkipRows(widthParameters);
        }
        ABucket parameters;
        parameters.Set("last band of last strip", source->IsLastBand() && i + 1 == list->size());
        PrepareBand(band, parameters);
        RenderBand(band, parameters);
        ReportProgress(band.progress);
    }
}

void ARenderer::Cancel(bool purge)
{
    // The printer information of every model asks for a purge on cancel, so
    // the queue is always purged; `purge` says whether the batch the sender
    // is writing goes too.
    if (sender_ != nullptr)
        sender_->Purge(purge);
    // The band loop looks for a cancel before each band, not within one.
    cancelled_.store(true, std::memory_order_relaxed);
}

void ARenderer::PrepareBand(ARasterBandRef& band, ABucket&)
{
    if (jobSettings_->GetMirrorFlipSupport() && jobSettings_->GetMirrorFlipSetting())
        AFlipImageProcessor().MirrorBand(band);
}

std::uint64_t ARenderer::LimitSkipRows(std::uint64_t rows)
{
    if (printerInfo_->RequiresSendingSeparatedWhiteBands())
        return std::min(rows, GetMaxSkipRows());
    return rows;
}

void ARenderer::SendBlankData()
{
    std::uint64_t const size = GetBlankDataSize();
    if (size == 0)
        return;
    std::vector<unsigned char> const zeros(size, 0);
    Gather(4, nullptr, zeros.data(), zeros.size());
}

// With 1000 pending rows and a limit of 400, the commands cover 400, 400 and 200 rows. A limit of
// 0 would never finish, so the loop stops and the rows stay pending.
void ARenderer::FlushSkipRows(ABucket& parameters)
{
    while (pendingSkipRows_ > 0) {
        std::uint64_t const rows = LimitSkipRows(pendingSkipRows_);
        if (rows == 0)
            break;
        parameters.Set("band height", rows);
        SendSkipRows(parameters);
        pendingSkipRows_ -= std::min(rows, pendingSkipRows_);
    }
}

// Kinds 1, 5 and 6 start a new list and drop what was pending; they and kind 2 only collect. Other
// kinds, such as the 4 of SendBlankData, add their section and send: 1, 2, 4 makes one command of
// three sections.
void ARenderer::Gather(std::int32_t kind, trvutils::ABuffer const* shared, void const* data, std::uint64_t length)
{
    if (kind == 1 || kind == 5 || kind == 6)
        pending_.Clear();
    if (shared != nullptr)
        pending_.Append(*shared);
    else
        pending_.AppendBytes(data, length);
    if (kind == 1 || kind == 2 || kind == 5 || kind == 6)
        return;
    // The command goes (or fails) whole: the list starts empty again,
    // keeping its room for the next command's sections.
    struct Sent {
        ACommandSectionList& list;
        ~Sent() { list.Clear(); }
    } const sent{pending_};
    // The guard is set up before these checks, so the early return and the throw clear the list
    // too.
    if (pending_.GetTotalBytes() == 0)
        return;
    if (sender_ == nullptr)
        throw trvutils::AQVInternalException("ARenderer - no command sender for the job's commands");
    sender_->Send(pending_);
}

void ARenderer::ReportProgress(float progress)
{
    if (sender_ != nullptr)
        sender_->SendProgressMarker(pageNumber_, progress);
}
