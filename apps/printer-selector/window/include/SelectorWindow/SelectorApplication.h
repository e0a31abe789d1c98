// The selector application's delegate: the model and its window, the
// print-queue list fetched at launch, the discovery notifications, the
// launch events sent to the selector, and standard alerts shown as the
// layer's alerts.
#ifndef SELECTORWINDOW_SELECTORAPPLICATION_H
#define SELECTORWINDOW_SELECTORAPPLICATION_H

#include "SelectorWindow/MainWindow.h"

#include <PrinterSelector/ModelCatalog.h>
#include <PrinterSelector/QueueListMonitor.h>
#include <PrinterSelector/SavedPrinters.h>
#include <PrinterSelector/SelectorModel.h>

#include <LaunchEvent/EventSocket.h>

#include <AppKit/NSApplication.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace selector {

// Standard alerts of the selection framework become the layer's modal alerts.
void ShowStandardAlertsAsAlerts();

class SelectorApplication : public appkit::NSApplicationDelegate {
public:
    // `ownBundlePath`: this application's bundle (the utilities may lie beside it).
    explicit SelectorApplication(std::string ownBundlePath);
    ~SelectorApplication() override;

    // False when the model database holds no model: the application ends.
    bool Usable();
    MainWindow& Window() { return *window_; }

    void applicationWillFinishLaunching() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }

private:
    static void Notified(CFNotificationCenterRef center, void* observer, CFStringRef name, const void* object,
                         CFDictionaryRef userInfo);
    void ReceiveLaunchEvents();

    ModelDBCatalog catalog_;
    PreferencesStore store_;
    SelectorModel model_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<PrintQueueListMonitor> monitor_;
    std::optional<launchevent::Listener> listener_;
    QSocketNotifier* notifier_ = nullptr;
    bool observing_ = false;
};

}  // namespace selector

#endif
