/*
 * Ties a mutex-guarded queue to a run loop source: post appends and signals the source, and the
 * main run loop then calls Perform, which drains the queue through runQueued.
 */
#include "KLDMainThreadInbox.h"

#include <utility>

namespace kld::utility {

KLDMainThreadInbox::KLDMainThreadInbox()
{
    CFRunLoopSourceContext context = {};
    context.info = this;
    context.perform = Perform;
    source_ = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetMain(), source_, kCFRunLoopCommonModes);
}

KLDMainThreadInbox::~KLDMainThreadInbox()
{
    CFRunLoopSourceInvalidate(source_);
    CFRelease(source_);
    std::lock_guard<std::mutex> guard(lock_);
    queued_.clear();
}

void KLDMainThreadInbox::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(std::move(work));
    }
    CFRunLoopSourceSignal(source_);
    CFRunLoopWakeUp(CFRunLoopGetMain());
}

void KLDMainThreadInbox::Perform(void* info)
{
    static_cast<KLDMainThreadInbox*>(info)->runQueued();
}

void KLDMainThreadInbox::runQueued()
{
    // The queue is swapped out so that the items run without the lock; an item may post again, and
    // that work waits for the next pass.
    std::deque<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> guard(lock_);
        work.swap(queued_);
    }
    for (std::function<void()>& item : work)
        item();
}

}  // namespace kld::utility
