// Work that other threads hand to the main thread: each call queues it
// without waiting, and the main run loop runs the queue in order at its next
// pass (modal runs included). What is still queued when the inbox goes is
// dropped. The queue is guarded by a mutex of its own, so that what a
// thread wrote before it handed work over is seen by that work.
#ifndef TRV_QVUTILITY_KLDMAINTHREADINBOX_H
#define TRV_QVUTILITY_KLDMAINTHREADINBOX_H

#include <CoreFoundation/CFRunLoop.h>

#include <deque>
#include <functional>
#include <mutex>

namespace kld::utility {

class KLDMainThreadInbox {
public:
    // Made on the main thread.
    KLDMainThreadInbox();
    ~KLDMainThreadInbox();
    KLDMainThreadInbox(const KLDMainThreadInbox&) = delete;
    KLDMainThreadInbox& operator=(const KLDMainThreadInbox&) = delete;

    // From any thread.
    void post(std::function<void()> work);

private:
    static void Perform(void* info);
    void runQueued();

    std::mutex lock_;
    std::deque<std::function<void()>> queued_;
    CFRunLoopSourceRef source_ = nullptr;
};

}  // namespace kld::utility

#endif
