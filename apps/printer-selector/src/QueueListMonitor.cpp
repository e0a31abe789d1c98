/*
 * Asks the print system whether its queue list has changed and posts the printer info dictionary
 * as the object of a local notification, either at once on the caller's thread or from a
 * background thread. The two posting functions and the system can be passed in, so the same logic
 * runs without the real ones.
 */
#include "PrinterSelector/QueueListMonitor.h"

#include <Tolvast/LocalMacSystem.h>
#include <Tolvast/MethodInvoker.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace selector {

namespace {

const CFStringRef kQueueListChanged = CFSTR("GLWQueueListChanged");

}  // namespace

PrintQueueListMonitor::PrintQueueListMonitor()
    : PrintQueueListMonitor(
          tolvast::LocalMacSystem::thisSystem(),
          [](CFTypeRef object) {
              CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), kQueueListChanged, object,
                                                   nullptr, true);
          },
          [](CFTypeRef object) { tolvast::postInMainThreadNotification(kQueueListChanged, object); })
{
}

PrintQueueListMonitor::PrintQueueListMonitor(tolvast::LocalMacSystem* system, Post syncPost, Post mainThreadPost)
    : system_(system), syncPost_(std::move(syncPost)), mainThreadPost_(std::move(mainThreadPost))
{
    if (system_)
        system_->resetListCounter();
}

PrintQueueListMonitor::~PrintQueueListMonitor()
{
    // The background lambda uses this object's members, and destroying a joinable std::thread ends
    // the process, so the destructor waits.
    if (thread_.joinable())
        thread_.join();
}

void PrintQueueListMonitor::Run(bool synchronously)
{
    // The print system is asked from one thread at a time: a run waits for
    // the background run before it.
    if (thread_.joinable())
        thread_.join();
    if (synchronously) {
        if (system_ && system_->queueListChanged()) {
            TRVCFOwner<CFTypeRef> info(system_->getPrinterInfoDict());
            syncPost_(info.get());
        }
        return;
    }
    thread_ = std::thread([this] {
        TRVCFOwner<CFTypeRef> info;
        if (system_ && system_->queueListChanged())
            *info.out() = system_->getPrinterInfoDict();
        // Unlike the synchronous run, this posts even when nothing changed; observers then get a
        // null object.
        mainThreadPost_(info.get());
    });
}

}  // namespace selector
