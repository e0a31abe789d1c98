/*
 * Runs a whole raster job into an open descriptor. The output side is built from the inside out,
 * IO settings, direct interface, then sender, and the renderer comes last because it writes to the
 * sender. RenderPages then drives the source's pages through the renderer into the sender. Once
 * the sender exists, both the normal end and an exception stop it before control leaves, and the
 * descriptor stays the caller's to close.
 */
#include "RenderStream.h"

#include <io/ABasicIO.h>
#include <io/ABasicIOImpl.h>
#include <io/AIOClassFactory.h>
#include <io/AIODirectInterface.h>
#include <io/IOKeys.h>
#include <trvutils/ABucket.h>
#include <render/ACommandSender.h>
#include <render/IRenderer.h>
#include <render/RenderPages.h>
#include <printerstatus/StandInPrinterStatus.h>

#include <trvutils/AQVString.h>

#include <memory>

namespace {

struct ReleaseInterface {
    void operator()(IIOInterface* i) const { i->Release(); }
};
struct ReleaseRenderer {
    void operator()(IRenderer* r) const { r->Release(); }
};

}  // namespace

std::uint64_t RenderStream(IPrinterInformation& info, IJobSettingsServer& settings, trvutils::ABundle const& bundle,
                           std::int32_t subtype, IRasterDataSource& source, IRasterDataSourceSetup& pages, int fd)
{
    // The printer of a stream written to a file: its device subtype and
    // nothing else; no status, no counters, no device URI.
    StandInPrinterStatus status(std::string(), subtype);
    // parameter holds a bare pointer to basicIO, so basicIO is declared before output and outlives
    // it.
    ABasicIO basicIO(std::make_unique<ABasicIOImpl>(bundle));
    ACRIOInterface::AConstructParam parameter{nullptr, nullptr, &basicIO};
    std::unique_ptr<IIOInterface, ReleaseInterface> output(new AObjectClass<AIODirectInterface>(&parameter));
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, trvutils::AQVString("file:stream"));
    parameters.Set(kIOStdOutFdKey, fd);
    parameters.Set(kIOTypeKey, kIOTypeUniCUPS);
    parameters.Set(kIOTeeOutFdKey, -1);
    output->Open(parameters);

    // No reporter: the tool writes no status lines.
    ACommandSender sender(output.get(), nullptr, nullptr);
    std::uint64_t pageCount = 0;
    try {
        // Scoped to the try block, so the renderer is released before the sender it writes to is
        // stopped, on either path.
        std::unique_ptr<IRenderer, ReleaseRenderer> renderer(
            IRenderer::Create(&settings, &sender, &info, &status, bundle));
        if (!renderer)
            throw trvutils::AQVInternalException("the model's renderer cannot be made");
        RenderPagesHooks hooks;
        hooks.stopping = [&] { return sender.IsCancelled(); };
        pageCount = RenderPages(*renderer, source, &pages, sender, hooks);
        // Cancelling ends the wait too, so the loop does not hang on idleness alone.
        while (!sender.IsIdle() && !sender.IsCancelled())
            sender.Flush(true);
        output->Close();
        sender.Flush(true);
    } catch (...) {
        output->Abort();
        sender.Stop();
        throw;
    }
    sender.Stop();
    return pageCount;
}
