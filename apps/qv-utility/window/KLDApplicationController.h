// The application: start-up checks, the windows of the last run restored
// after a short delay unless a launch event names a device first, one
// window per device, and the quit that lets each window's tasks refuse or
// review their changes.
#ifndef TRV_QVUTILITY_KLDAPPLICATIONCONTROLLER_H
#define TRV_QVUTILITY_KLDAPPLICATIONCONTROLLER_H

#include <AppKit/NSApplication.h>
#include <AppKit/NSUserDefaults.h>
#include <AppKit/Timer.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>
#include <ObjectOwner.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDAppManagerWindowController.h"
#include "KLDDeviceDataSource.h"
#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceListApplication.h"
#include "KLDDeviceSelection.h"
#include "KLDPreferencesController.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

// A critical alert's texts (string keys, looked up by the runner).
struct KLDAlertTexts {
    QString title, message, defaultButton, alternateButton, otherButton;
};

// What the application takes from its surroundings; tests give their own.
struct KLDApplicationEnvironment {
    // Free bytes of the file system of "/".
    std::function<long long()> freeSize;
    // The folder that holds the application bundle.
    QString applicationFolder;
    // Runs a critical alert; the code of the button pressed (NSAlert's).
    std::function<int(const KLDAlertTexts&)> runCriticalAlert;
    // Runs an alert panel of the default style (none: as a critical one).
    std::function<int(const KLDAlertTexts&)> runAlertPanel;
    // A text of the "Localizable" string table (the key when it has none).
    std::function<QString(const QString& key)> localizedString;
    // Ends the application, and answers a quit that was put off.
    std::function<void()> terminate;
    std::function<void(bool)> replyToApplicationShouldTerminate;
    appkit::NSUserDefaults* defaults = nullptr;
    // The application's web links (KLDSupportLinksManager; none: none)
    // and the opener of addresses (none: the user's program).
    CFDictionaryRef supportLinks = nullptr;
    std::function<bool(const QUrl&)> openURL;
    // Start taking launch events, and debug report requests; run once the
    // start-up checks have passed (none: nothing is taken).
    std::function<void()> startEventListener;
    std::function<void()> startDebugListener;
    // The windows' controller description (none: empty windows).
    CFDictionaryRef controllersSchema = nullptr;
    double restoreDelay = 3.0;
    // How the devices are reached, and how often a window without device
    // looks for the one it waits for.
    KLDDeviceSelectionHooks deviceSelection;
    double deviceWaitInterval = 5.0;
    // The defaults domain of the smart groups (empty: the application's).
    std::string smartGroupsDomain;
    // The companion applications (none: no palette), and how the
    // palette's apply alert is run (empty: a sheet on the palette).
    std::optional<KLDCompanionConfig> companions;
    KLDAppManagerWindowController::AlertRunner companionAlert;
};

// The surroundings of the running program: the file system, the bundle's
// folder, alerts, the application object and its user defaults.
KLDApplicationEnvironment KLDSystemEnvironment();
// The devices as the running program reaches them: transports over the
// device model, the given model configurations (retained), the printing
// system's queues, the device model's discovery; the reachability probe
// asks the device for its ID.
KLDDeviceSelectionHooks KLDSystemDeviceSelection(CFDictionaryRef configurations);

class KLDApplicationController : public appkit::NSApplicationDelegate,
                                 public KLDUtilityWindowOwner,
                                 public KLDDeviceListApplication {
public:
    explicit KLDApplicationController(KLDApplicationEnvironment environment);
    ~KLDApplicationController() override;

    KLDDeviceDataSource& dataSource() { return selection_->dataSource(); }
    KLDUtilityWindowController* activeUtilityWindow() const { return lastWindow_; }
    const std::vector<ObjectOwner<KLDUtilityWindowController>>& utilityWindows() const { return windows_; }

    // The start-up checks; false (after their alert) when the application
    // cannot run.
    bool canLaunchApplication();
    // Starts the device selection (the queues' and discovery's devices)
    // and observes the data source's additions and the queues deleted.
    void startDeviceSelection();
    void deviceDataSourceDidAddDevice();
    // A device whose queue went is dropped from the list unless a window
    // shows it.
    void queueIsDeletedForDevice(const KLDDeviceInfo& device);
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool isRestorePending() const { return launchTimer_.isValid(); }
    void launchTimerCallback();

    // The launch event's calls.
    void queryToLaunchUtility(const KLDDeviceInfo& device, const KLDLaunchOptions& options);
    void queryToReopenApplication();

    KLDUtilityWindowController* createUtilityWindowWithSettings(CFDictionaryRef settings);
    KLDUtilityWindowController* runUtilityWindowWithSettings(CFDictionaryRef settings);
    void deleteUtilityWindow(KLDUtilityWindowController* window);
    std::optional<KLDDeviceInfo> deviceSelectionDevice(const KLDDeviceInfo& device) const;
    void selectDeviceInActiveUtilityWindowIfNeeded();

    void saveOpenedWindows();
    appkit::NSApplicationTerminateReply applicationShouldTerminate() override;
    void reviewChangedDocumentsAndClose();
    // Writes the user defaults out.
    void applicationWillTerminate() override;

    // KLDUtilityWindowOwner
    void utilityWindowWillClose(KLDUtilityWindowController* window) override;
    void utilityWindowDidBecomeKey(KLDUtilityWindowController* window) override;
    void replyToPerformTerminate(bool closed) override;
    long deviceCount() const override { return static_cast<long>(selection_->dataSource().deviceCount()); }
    KLDDeviceSelection* deviceSelection() override { return selection_.get(); }
    double deviceWaitInterval() const override { return environment_.deviceWaitInterval; }
    void terminateApplication() override { environment_.terminate(); }
    void runAlertPanel(const QString& title, const QString& message) override;
    CFDictionaryRef supportLinks() const override { return environment_.supportLinks; }
    // The active window's items, then (Devices) a "Printers" submenu
    // (tag 200) of the listed devices; with no active window the menus
    // keep their items.
    void setupItemsInDevicesMenu(QMenu* menu) override;
    void setupItemsInViewMenu(QMenu* menu) override;
    // One item per listed device with a name and a URI, in the list's
    // order: checked for the active window's device, enabled while that
    // window has no sheet and is shown or minimised and the device is
    // available; chosen, the active window selects it.
    void setupItemsInPrintersSubmenu(QMenu* menu);
    // The application menu (About, Preferences, Hide, Quit) and the Window
    // menu: Minimize, Zoom and Bring All to Front for the active window,
    // one item per window (the active one checked), and the companion
    // applications' palette when there is one.
    void installApplicationMenus(QMenuBar* bar) override;
    void setupItemsInWindowMenu(QMenu* menu);
    KLDPreferencesController& preferences() { return *preferences_; }
    void launchDevice(const KLDDeviceInfo& device);
    bool openURL(const QUrl& url) override
    {
        return environment_.openURL ? environment_.openURL(url) : KLDUtilityWindowOwner::openURL(url);
    }

    // KLDDeviceListApplication
    KLDSmartGroupsManager* smartGroupsManager() override;
    const void* activeUtilityWindowController() const override { return lastWindow_; }
    bool utilityWindowHasDevice(const void* windowController) const override;
    appkit::NSUserDefaults* userDefaults() override { return environment_.defaults; }

    // The device ID a debug report gives: the active window's device's
    // (none without an active window or device, or when it does not
    // answer).
    std::optional<std::string> debugReportDeviceID() const;
    // The companion-applications palette, made with the first window when
    // a companion is installed (else null).
    KLDAppManagerWindowController* appManager() const { return appManager_.get(); }

private:
    bool launchFailed_ = false;
    KLDApplicationEnvironment environment_;
    std::unique_ptr<KLDPreferencesController> preferences_;
    std::unique_ptr<KLDDeviceSelection> selection_;
    std::unique_ptr<KLDDeviceListSmartGroupsSource> smartGroupsSource_;
    std::unique_ptr<KLDSmartGroupsManager> smartGroupsManager_;
    std::unique_ptr<KLDAppManagerWindowController> appManager_;
    bool appManagerLooked_ = false;
    std::vector<ObjectOwner<KLDUtilityWindowController>> windows_;
    // Windows removed from the list, released on the event loop's next pass
    // (through `retirement_`, which goes with this controller).
    std::vector<ObjectOwner<KLDUtilityWindowController>> retiredWindows_;
    std::unique_ptr<QObject> retirement_ = std::make_unique<QObject>();
    KLDUtilityWindowController* lastWindow_ = nullptr;
    appkit::Timer launchTimer_;
};

}  // namespace kld::utility

#endif
