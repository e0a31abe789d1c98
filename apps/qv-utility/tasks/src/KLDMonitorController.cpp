/*
 * Runs a device monitor for as long as its pane is installed, steered by notifications from the
 * window controller. Installing subscribes to that window's notifications and starts the monitor;
 * later ones stop it or start it again. A monitor that loses its device posts a notification that
 * this pane observes too, so that case ends in the same stop as the others.
 */
#include "KLDMonitorController.h"

#include <CoreFoundation/CFNumber.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QWidget>

#include "KLDNotifications.h"

namespace kld::utility {

namespace {

OBJC_REGISTER_CLASS(gKLDMonitorController,
                    {"KLDMonitorController",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new KLDMonitorController; },
                     {},
                     {}});

constexpr std::string_view kShouldStartMonitor = "ShouldStartMonitor";
constexpr std::string_view kShouldStopMonitor = "ShouldStopMonitor";

}  // namespace

KLDMonitorController* KLDMonitorController::create(CFDictionaryRef monitorDescription, objc::Object* connection)
{
    auto* pane = static_cast<KLDMonitorController*>(objc::class_createInstance(gKLDMonitorController));
    // Set before initWithParameters(), because loadView() takes the pane's view from the monitor.
    if (monitorDescription && connection)
        pane->monitor_ = KLDMonitor::monitorWithConfig(monitorDescription, connection);
    pane->initWithParameters(nullptr);  // no view without a monitor
    return pane;
}

// The notification center holds a bare pointer to this pane, so its observers must be gone before
// the object is. The second check covers a pane whose monitor is missing or already stopped. The
// monitor is released last, as willUninstall() still uses it.
KLDMonitorController::~KLDMonitorController()
{
    if (monitor_ && monitor_->isStarted())
        willUninstall();
    if (window_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    if (monitor_)
        monitor_->release();
}

QWidget* KLDMonitorController::loadView()
{
    return monitor_ ? monitor_->view() : nullptr;
}

void KLDMonitorController::didInstall()
{
    window_ = utilityWindowController();
    // Passing window_ as the object limits the pane to its own window's notifications. Without a
    // window controller nothing is observed, but the monitor still starts.
    if (window_) {
        KLDObserve<KLDMonitorController, &KLDMonitorController::criticalTaskWillStart>(
            this, kKLDCriticalTaskWillStartNotification, window_);
        KLDObserve<KLDMonitorController, &KLDMonitorController::startRequested>(
            this, kKLDCriticalTaskDidFinishNotification, window_);
        KLDObserve<KLDMonitorController, &KLDMonitorController::startRequested>(
            this, kKLDDeviceDidReconnectNotification, window_);
        KLDObserve<KLDMonitorController, &KLDMonitorController::startRequested>(this, kShouldStartMonitor, window_);
        KLDObserve<KLDMonitorController, &KLDMonitorController::stopRequested>(this, kShouldStopMonitor, window_);
    }
    startStatusMonitor();
    KLDBaseViewController::didInstall();
}

void KLDMonitorController::willUninstall()
{
    stopStatusMonitor();
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
}

void KLDMonitorController::startStatusMonitor()
{
    if (!monitor_)
        return;
    if (window_) {
        // Start requests can come repeatedly, so the old observer is removed first and the handler
        // is not registered twice.
        KLDStopObserving(this, kKLDDeviceIsUnreachableNotification);
        KLDObserve<KLDMonitorController, &KLDMonitorController::stopRequested>(
            this, kKLDDeviceIsUnreachableNotification, window_);
        // The callback captures the window pointer, used merely as the notification's object, and
        // so does not depend on this pane.
        const void* window = window_;
        monitor_->setOnUnreachable([window] { KLDPost(kKLDDeviceIsUnreachableNotification, window); });
    }
    monitor_->start();
}

void KLDMonitorController::stopStatusMonitor()
{
    if (!monitor_)
        return;
    monitor_->stop();
    // Just the unreachable notification is dropped. The start notifications stay observed, so a
    // paused monitor can be resumed.
    KLDStopObserving(this, kKLDDeviceIsUnreachableNotification);
}

void KLDMonitorController::criticalTaskWillStart(CFDictionaryRef info)
{
    // The monitor is stopped before it is given the state the task reports. A missing or
    // non-number state leaves the monitor's own as it was.
    stopStatusMonitor();
    CFTypeRef state = info ? CFDictionaryGetValue(info, CFSTR("deviceState")) : nullptr;
    if (monitor_ && state && CFGetTypeID(state) == CFNumberGetTypeID()) {
        int value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(state), kCFNumberIntType, &value);
        monitor_->setDeviceState(value);
    }
}

}  // namespace kld::utility
