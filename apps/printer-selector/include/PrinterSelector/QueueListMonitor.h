// Hands the print queues to the window: "GLWQueueListChanged" with the
// queue information (an array of queue dictionaries) as object.
#ifndef PRINTERSELECTOR_QUEUELISTMONITOR_H
#define PRINTERSELECTOR_QUEUELISTMONITOR_H

#include <CoreFoundation/CFBase.h>

#include <functional>
#include <thread>

namespace tolvast {
class LocalMacSystem;
}

namespace selector {

class PrintQueueListMonitor {
public:
    // Posts "GLWQueueListChanged" with the object (may be null).
    using Post = std::function<void(CFTypeRef object)>;
    // The process's print system, its list counter reset so that the first
    // check reports a change. A synchronous run posts on the calling thread,
    // a background run through the main-thread hand-over.
    PrintQueueListMonitor();
    PrintQueueListMonitor(tolvast::LocalMacSystem* system, Post syncPost, Post mainThreadPost);
    ~PrintQueueListMonitor();
    PrintQueueListMonitor(const PrintQueueListMonitor&) = delete;
    PrintQueueListMonitor& operator=(const PrintQueueListMonitor&) = delete;

    // Synchronous: posts only when the list changed. In the background: one
    // thread asks once and always posts once, with no object when the list
    // did not change.
    void Run(bool synchronously);

private:
    tolvast::LocalMacSystem* system_;
    Post syncPost_, mainThreadPost_;
    std::thread thread_;
};

}  // namespace selector

#endif
