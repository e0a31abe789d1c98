// The status pane in the monitor strip of the tasks area: makes the
// device's monitor from the model's monitor description, runs it while the
// pane is installed, and pauses it while a task works with the device on
// its own, while the window selects another device, and once the device
// stops answering (until a reconnect, a finished task or a start request).
#ifndef TRV_QVUTILITY_TASKS_KLDMONITORCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDMONITORCONTROLLER_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDTasks/KLDMonitor.h>

#include "KLDBaseViewController.h"

namespace kld::utility {

class KLDMonitorController : public KLDBaseViewController {
public:
    // A pane (count 1); without a usable description or connection it has
    // no monitor and no view.
    static KLDMonitorController* create(CFDictionaryRef monitorDescription, objc::Object* connection);
    ~KLDMonitorController() override;

    KLDMonitor* statusMonitor() const { return monitor_; }
    void didInstall() override;
    void willUninstall() override;
    void startStatusMonitor();
    void stopStatusMonitor();

    void criticalTaskWillStart(CFDictionaryRef info);
    void startRequested(CFDictionaryRef) { startStatusMonitor(); }
    void stopRequested(CFDictionaryRef) { stopStatusMonitor(); }

protected:
    QWidget* loadView() override;

private:
    KLDMonitor* monitor_ = nullptr;  // owned
    const void* window_ = nullptr;   // the window controller observed
};

}  // namespace kld::utility

#endif
