#include "render/RenderPages.h"

#include "render/ICommandSender.h"
#include "render/IRasterDataSource.h"
#include "render/IRenderer.h"

#include <trvutils/AQVException.h>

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

bool Asked(std::function<bool()> const& hook) { return hook && hook(); }

}  // namespace

std::uint64_t RenderPages(IRenderer& renderer, IRasterDataSource& source, IRasterDataSourceSetup* pages,
                          ICommandSender& sender, RenderPagesHooks const& hooks)
{
    {
        StepLock lock(hooks.jobLock);
        renderer.StartJob();
    }
    std::uint64_t started = 0;
    while (!Asked(hooks.stopping) && source.StartPage(pages)) {
        ++started;
        {
            StepLock lock(hooks.jobLock);
            renderer.StartPage();
        }
        while (!Asked(hooks.stopping) && !source.IsLastBand()) {
            StepLock lock(hooks.jobLock);
            renderer.ProcessOneSystemBand(&source);
        }
        bool cancelled = false;
        {
            // Under the lock, so that a cancel is seen whole or not at all.
            StepLock lock(hooks.jobLock);
            cancelled = sender.IsCancelled();
            if (!cancelled)
                renderer.EndPage();
        }
        source.EndPage(cancelled || Asked(hooks.stopping));
    }
    StepLock lock(hooks.jobLock);
    if (sender.WasPurged())
        renderer.EndPage();
    if (!Asked(hooks.printerEndsJob))
        renderer.EndJob();
    return started;
}
