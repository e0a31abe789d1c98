// The single-device utility as an application: the application object's
// delegate, the printer selection's host (the window, the model
// configurations, the hand-over to the printer selector), the recent
// printers kept in the user defaults, and the launch events.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDCLASSICAPPLICATION_H
#define TRV_UTILITYCLASSICWINDOW_KLDCLASSICAPPLICATION_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSApplication.h"
#include "UtilityClassic/KLDApplicationController.h"
#include "UtilityClassic/KLDAttachedPrinters.h"
#include "UtilityClassic/KLDLaunchEvent.h"
#include "UtilityClassic/KLDRecentPrinters.h"
#include "UtilityClassicWindow/KLDPreferencesController.h"
#include "UtilityClassicWindow/KLDUtilityWindowController.h"

class QMenu;
class QMenuBar;
class QString;

namespace appkit {
class NSUserDefaults;
}

namespace kldclassic {

// The recent printers' store over the application's user defaults.
class KLDUserDefaultsStore final : public KLDDefaultsStore {
public:
    explicit KLDUserDefaultsStore(appkit::NSUserDefaults& defaults) : defaults_(defaults) {}
    CFPropertyListRef copyValue(CFStringRef key) const override;
    void setValue(CFPropertyListRef value, CFStringRef key) override;

private:
    appkit::NSUserDefaults& defaults_;
};

// What the application reaches outside itself.
struct KLDClassicEnvironment {
    // Seconds after launch before a printer is chosen without a launch event.
    double startupDelay = 5.0;
    KLDTaskLoader taskLoader;
    // A model's configuration, retained for the caller (null: none).
    std::function<CFDictionaryRef(const std::string& model)> copyConfiguration;
    // Starts the printer selector; false when it cannot be found or started.
    std::function<bool()> startSelector;
    // Null: the system's transports.
    std::function<std::unique_ptr<KLDTransport>(const std::string& address)> transportWithDeviceURI;
    KLDLaunchLookups lookups = KLDLaunchLookups::System();
    // The bytes free on "/" (null: the file system's), the critical alert
    // of a failed start (null: a modal alert panel), and the start of the
    // launch events' listener once the start-up check passed (null: none).
    std::function<std::optional<std::uint64_t>()> freeBytes;
    std::function<void(const QString& title, const QString& message)> runCriticalAlert;
    std::function<void()> startEventListener;
    // The device addresses of the USB printers attached now, in the order
    // they arrived (null: the device-access library's, watched from the
    // start on).
    std::function<std::vector<std::string>()> attachedPrinters;
};

class KLDClassicApplication final : public appkit::NSApplicationDelegate,
                                    public KLDApplicationHost,
                                    public KLDUtilityWindowHost {
public:
    KLDClassicApplication(appkit::NSUserDefaults& defaults, KLDClassicEnvironment environment);
    ~KLDClassicApplication() override;

    // A launch event arrived.
    void handleLaunchEvent(const KLDLaunchEvent& event);
    KLDApplicationController& controller() { return controller_; }
    KLDUtilityWindowController* windowController() const { return window_.get(); }
    KLDRecentPrinters& recents() { return recents_; }
    QMenu* recentMenu() const { return recentMenu_.get(); }
    bool selectorStarted() const { return selectorStarted_; }
    KLDPreferencesController& preferences() { return *preferences_; }
    // A change of "AdvancedMode" or "NumberOfRecents" announced by the
    // preferences (or by this object, which ignores its own).
    void processDefaultsChange(const void* object, CFDictionaryRef userInfo);

    // NSApplicationDelegate: the free-space check (its alert, then the
    // end), the listener and the observers; then the delayed start.
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool launchFailed() const { return launchFailed_; }
    // "KLDIPAddressChangedNotification": the window follows the printer.
    void ipAddressChanged(CFDictionaryRef userInfo);
    appkit::NSApplicationTerminateReply applicationShouldTerminate() override;
    // The window closes, and the user defaults (the recent printers, the
    // last task, the window's frame, the preferences) are written out.
    void applicationWillTerminate() override;

    // KLDApplicationHost
    std::unique_ptr<KLDTransport> transportWithDeviceURI(const std::string& address) override;
    CFDictionaryRef configurationForPrinterModel(const std::string& model) override;
    void activateApplication() override;
    bool hasWindow() override { return window_ != nullptr; }
    void createWindow() override;
    bool printerShouldChange() override;
    void selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef configuration) override;
    KLDTransport* windowTransport() override;
    void setPrinterPublicName(const std::optional<std::string>& name) override;
    void cancelDelayedStart() override;
    void runTolvast() override;
    void replyToApplicationShouldTerminate(bool terminate) override;
    void fillRecentMenuItems() override;

    // KLDUtilityWindowHost
    void replyToPrinterShouldChange(bool answer) override { controller_.replyToPrinterShouldChange(answer); }
    void replyToAdvancedModeShouldChange(bool answer) override;
    void utilityWindowWillClose() override;

private:
    // Without a launch event: the most recent printer, else the first USB
    // printer attached whose model this utility serves, else the printer
    // selector.
    void startupDelayedEvent();
    std::vector<std::string> attachedPrinters() const;
    // The menu bar of the window: the application's menu (tag 100, items
    // 110 About, 120 Hide, 130 Quit, titled with the application's name),
    // the printers' menu (tag 200: item 210 opens the printer selector,
    // titled with its name; the recent printers), the View menu.
    QMenuBar* makeMainMenu();
    bool printerItemsEnabled() const;

    appkit::NSUserDefaults& defaults_;
    KLDClassicEnvironment environment_;
    KLDUserDefaultsStore store_;
    KLDRecentPrinters recents_;
    KLDApplicationController controller_;
    std::unique_ptr<KLDUtilityWindowController> window_;
    std::unique_ptr<QMenu> recentMenu_;
    std::unique_ptr<QMenu> viewMenu_;
    std::unique_ptr<KLDPreferencesController> preferences_;
    std::map<std::string, CFDictionaryRef> configurations_;
    std::unique_ptr<KLDAttachedPrinters> attached_;
    bool selectorStarted_ = false;
    bool launchFailed_ = false;
};

}  // namespace kldclassic

#endif
