// The page loop of a raster job: the data source's pages through the
// renderer, in the order the renderer expects, from the start of the job to
// its end. The raster filter job and the tools that render a raster file
// into a stream share it.
#ifndef RENDER_RENDERPAGES_H
#define RENDER_RENDERPAGES_H

#include <trvutils/ILockable.h>

#include <cstdint>
#include <functional>

class ICommandSender;
class IRasterDataSource;
class IRasterDataSourceSetup;
class IRenderer;

struct RenderPagesHooks {
    // The job is stopping (cancelled or ended by the printer): no further
    // band is rendered. Absent: never.
    std::function<bool()> stopping;
    // The printer's state ends the job: no end-of-job commands. Absent: never.
    std::function<bool()> printerEndsJob;
    // Held around every renderer call; the job's cancel path takes the same
    // lock around the renderer's Cancel. Absent: no lock.
    trvutils::ILockable* jobLock = nullptr;
};

// Starts the job, renders every page that the source starts with `pages`
// (the raster page, handed to IRasterDataSource::StartPage) (band by band until the
// source's last band or a stop; the end of a page unless the sender was
// cancelled), ends the job (the end of a page once more when the sender was
// purged, then the end-of-job commands unless the printer ends the job) and
// answers the number of pages started. The renderer's, the source's and the
// sender's errors pass out unchanged; the job is then not ended.
std::uint64_t RenderPages(IRenderer& renderer, IRasterDataSource& source, IRasterDataSourceSetup* pages,
                          ICommandSender& sender, RenderPagesHooks const& hooks = {});

#endif
