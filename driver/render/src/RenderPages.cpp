#include "render/RenderPages.h"

#include "render/ICommandSender.h"
#include "render/IRasterDataSource.h"
#include "render/IRenderer.h"

#include <trvutils/AQVException.h>

#include <vector>

namespace {

// Holds the job's lock, when there is one, for one step.
class StepLock {
public:
    explicit StepLock(trvutils::ILockable* lock) : lock_(lock)
    {
        if (lock_ != nullptr && !lock_->Lock(trvutils::ILockable::kWaitForever))
            throw trvutils::AQVInternalException("RenderPages - cannot take the job's lock");
    }
    ~StepLock()
    {
        if (lock_ != nullptr)
            lock_->Unlock();
    }
    StepLock(StepLock const&) = delete;
    StepLock& operator=(StepLock const&) = delete;

private:
    trvutils::ILockable* lock_;
};

// Where a page's start and end began among the sender's lists.
struct PageMarks {
    std::uint64_t start;
    std::uint64_t end;
    bool ended;
};

bool Asked(std::function<bool()> const& hook)
{
    return hook && hook();
}

void Done(RenderPagesHooks const& hooks, RenderStep step)
{
    if (hooks.stepDone)
        hooks.stepDone(step);
}

// Hands a failed part's error to the hook, or passes it out without one.
template <typename Part>
bool RunPart(RenderPagesHooks const& hooks, RenderPhase phase, Part const& part)
{
    if (!hooks.phaseFailed) {
        part();
        return true;
    }
    try {
        part();
        return true;
    } catch (std::exception const& error) {
        hooks.phaseFailed(phase, error);
    }
    return false;
}

}  // namespace

std::uint64_t RenderPages(IRenderer& renderer, IRasterDataSource& source, IRasterDataSourceSetup* pages,
                          ICommandSender& sender, RenderPagesHooks const& hooks)
{
    // Where the job's start began among the sender's lists.
    std::uint64_t jobMark = 0;
    bool const begun = RunPart(hooks, RenderPhase::kBeginJob, [&] {
        StepLock lock(hooks.jobLock);
        jobMark = sender.GetListMark();
        renderer.StartJob();
        sender.KeepListsWhole(jobMark);
        Done(hooks, RenderStep::kJobBegun);
    });
    if (!begun)
        return 0;
    std::uint64_t started = 0;
    // Where each page's start and end began among the sender's lists: the
    // page loop may run pages ahead of what the device has taken, so the
    // page a purge leaves open may be an earlier one than the last begun.
    std::vector<PageMarks> marks;
    bool pageEnded = false;
    RunPart(hooks, RenderPhase::kPages, [&] {
        while (!Asked(hooks.stopping) && source.StartPage(pages)) {
            ++started;
            {
                StepLock lock(hooks.jobLock);
                marks.push_back(PageMarks{sender.GetListMark(), 0, false});
                pageEnded = false;
                renderer.StartPage();
                sender.KeepListsWhole(marks.back().start);
                Done(hooks, RenderStep::kPageStarted);
            }
            while (!Asked(hooks.stopping) && !source.IsLastBand()) {
                StepLock lock(hooks.lockEachBand ? hooks.jobLock : nullptr);
                renderer.ProcessOneSystemBand(&source);
            }
            {
                // Under the lock, so that a cancel is seen whole or not at all.
                StepLock lock(hooks.jobLock);
                bool const cancelled = sender.IsCancelled();
                if (!cancelled) {
                    marks.back().end = sender.GetListMark();
                    renderer.EndPage();
                    sender.KeepListsWhole(marks.back().end);
                    marks.back().ended = true;
                    pageEnded = true;
                }
                source.EndPage(cancelled || Asked(hooks.stopping));
                Done(hooks, RenderStep::kPageEnded);
            }
            if (hooks.pageDone)
                hooks.pageDone();
        }
    });
    RunPart(hooks, RenderPhase::kSendData, [&] {
        if (!sender.IsCancelled())
            sender.Flush(true);
        StepLock lock(hooks.jobLock);
        if (sender.IsCancelled() && !Asked(hooks.printerEndsJob))
            sender.ClearCancel();
        Done(hooks, RenderStep::kDataSent);
    });
    RunPart(hooks, RenderPhase::kEndJob, [&] {
        StepLock lock(hooks.jobLock);
        // A purge that came before any list of the job was taken left the
        // device nothing of it (bytes sent before the job do not count): no
        // start of the job, so no end of it either. A start or an end the
        // device got any of, it gets whole (the sender keeps them so). After
        // a purge the last page whose start reached the device is ended when
        // its end did not (lists are taken in order and a purge drops the
        // newest, so at most that one is open). Without one, everything
        // queued reaches the device, so a page started and never ended (a
        // cancel or stop just after its start, or a page that failed, the
        // raster cut short when a cancel ended the rasterizer) is ended here:
        // never an end without its start, nor two.
        bool const jobOnDevice = !sender.WasPurged() || sender.HasTakenListsAfter(jobMark);
        bool pageOpen = started > 0 && !pageEnded;
        if (sender.WasPurged()) {
            pageOpen = false;
            for (auto page = marks.rbegin(); page != marks.rend(); ++page) {
                if (sender.HasTakenListsAfter(page->start)) {
                    pageOpen = !(page->ended && sender.HasTakenListsAfter(page->end));
                    break;
                }
            }
        }
        if (jobOnDevice && pageOpen)
            renderer.EndPage();
        if (jobOnDevice && !Asked(hooks.printerEndsJob))
            renderer.EndJob();
        Done(hooks, RenderStep::kJobEnded);
    });
    return started;
}
