// The page loop of a raster job: the data source's pages through the
// renderer, in the order the renderer expects, from the start of the job to
// its end. The raster filter job and the tools that render a raster file
// into a stream share it.
#ifndef RENDER_RENDERPAGES_H
#define RENDER_RENDERPAGES_H

#include <trvutils/ILockable.h>

#include <cstdint>
#include <exception>
#include <functional>

class ICommandSender;
class IRasterDataSource;
class IRasterDataSourceSetup;
class IRenderer;

// What the loop has just done, under the job's lock.
enum class RenderStep { kJobBegun, kPageStarted, kPageEnded, kDataSent, kJobEnded };
// The part of the loop that failed: the start of the job, the pages (a
// page's start, its bands and its end), the sending of the queued data, the
// end of the job.
enum class RenderPhase { kBeginJob, kPages, kSendData, kEndJob };

struct RenderPagesHooks {
    // The job is stopping (cancelled or ended by the printer): no further
    // band is rendered. Absent: never.
    std::function<bool()> stopping;
    // The printer's state ends the job: no end-of-job commands. Absent: never.
    std::function<bool()> printerEndsJob;
    // Held around every renderer call; the job's cancel path takes the same
    // lock around the renderer's Cancel. Absent: no lock.
    trvutils::ILockable* jobLock = nullptr;
    // Whether the lock is held around each band too. A job whose bands may
    // wait on the device renders them outside it, so that its cancel path,
    // which stops the device's wait, is never kept out.
    bool lockEachBand = true;
    // Each step done, under the lock. Absent: nothing.
    std::function<void(RenderStep)> stepDone;
    // After each page's end, outside the lock. Absent: nothing.
    std::function<void()> pageDone;
    // A part that failed. Absent: the error passes out unchanged and the job
    // is not ended. Present: it is handed the error and the loop goes on
    // with the sending of the data and the end of the job, so that the
    // printer's job is ended in order; after a failed start of the job the
    // loop returns at once.
    std::function<void(RenderPhase, std::exception const&)> phaseFailed;
};

// Starts the job, renders every page that the source starts with `pages`
// (the raster page, handed to IRasterDataSource::StartPage) (band by band until the
// source's last band or a stop; the end of a page unless the sender was
// cancelled), writes what is queued (unless the sender was cancelled; a
// cancel that the printer does not end the job for is cleared, so that the
// end-of-job commands go out), ends the job (the end of a page once more when
// the sender was purged, then the end-of-job commands unless the printer ends
// the job) and answers the number of pages started. The renderer's, the
// source's and the sender's errors go to the phaseFailed hook.
std::uint64_t RenderPages(IRenderer& renderer, IRasterDataSource& source, IRasterDataSourceSetup* pages,
                          ICommandSender& sender, RenderPagesHooks const& hooks = {});

#endif
