// One device window: its controller tree, toolbar, device and settings, and
// its close as an action behind the change guard of its controllers. It
// connects to its device through a transport and the model's configuration;
// when the device stops answering it offers to reconnect (the reconnect
// blocks on a thread of its own behind a connect sheet) or to go on without
// a device, and a window without device waits for the device chosen while
// it did not answer.
#ifndef TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H
#define TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H

#include <AppKit/NSToolbar.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDPostponedActionManager.h>
#include <KLDCommonLib/KLDTransport.h>
#include <KLDCommonLib/KLDTransportConnection.h>
#include <objcruntime/Runtime.h>
#include <AppKit/Timer.h>

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <CFOwner.h>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDBaseViewController.h"
#include "KLDObjectOwner.h"
#include "KLDReconnectWorker.h"
#include "KLDSupportLinksManager.h"
#include "KLDUtilityLauncher.h"

class KLDConnectWindowController;
class QMenu;
class QMenuBar;
class KLDDeviceSelection;
class KLDMainThreadInbox;
class KLDTaskController;
class KLDUtilityWindowController;
namespace objc {
class Invocation;
}

// The task a launch action selects: its bundle's name, and the call it
// gets once shown (none when the action names none).
struct KLDTaskRequest {
    std::string pluginName;
    std::shared_ptr<objc::Invocation> invocation;
};

// What the application does for its windows.
class KLDUtilityWindowOwner {
public:
    virtual ~KLDUtilityWindowOwner() = default;
    virtual void utilityWindowWillClose(KLDUtilityWindowController* window) = 0;
    virtual void utilityWindowDidBecomeKey(KLDUtilityWindowController* window) = 0;
    // After performCloseAndTerminate: closed (true) or refused.
    virtual void replyToPerformTerminate(bool closed) = 0;
    virtual long deviceCount() const = 0;
    // The application's devices, transports and configurations.
    virtual KLDDeviceSelection* deviceSelection() = 0;
    // Seconds between two looks of a window waiting for its device.
    virtual double deviceWaitInterval() const { return 5.0; }
    // Asks the application to quit (through its termination protocol).
    virtual void terminateApplication() = 0;
    // An application-modal alert panel with one button (string keys).
    virtual void runAlertPanel(const QString& title, const QString& message);
    // The application's web links (KLDSupportLinksManager), or null.
    virtual CFDictionaryRef supportLinks() const { return nullptr; }
    // Opens an address with the user's program; false when nothing opened.
    virtual bool openURL(const QUrl& url);
    // Fill the window's Devices and View menus before they show.
    virtual void setupItemsInDevicesMenu(QMenu*) {}
    virtual void setupItemsInViewMenu(QMenu*) {}
    // Puts the application's own menus (its application and Window menus)
    // into a new window's menu bar.
    virtual void installApplicationMenus(QMenuBar*) {}
};

// A key typed in the window, as the unhide sequence reads it.
struct KLDKeyEvent {
    Qt::KeyboardModifiers modifiers;
    QString characters;  // ignoring the modifiers
    double timestamp;    // seconds
};

class KLDUtilityWindowController : public objc::Object,
                                   public KLDControllerWindowHost,
                                   public KLDPostponedActionHost,
                                   public KLDUtilityLauncherDelegate {
public:
    // A new window controller (count 1) with the controllers `schema`
    // describes (none when null).
    static KLDUtilityWindowController* create(KLDUtilityWindowOwner* owner, CFDictionaryRef schema);
    ~KLDUtilityWindowController() override;

    QMainWindow* window() const { return window_; }
    appkit::NSToolbar* toolbar() const { return toolbar_; }
    KLDBaseViewController* rootController() const { return root_.get(); }

    const std::optional<KLDDeviceInfo>& windowDevice() const { return device_; }
    const std::string& smartGroupName() const { return smartGroup_; }
    const KLDLaunchOptions& launchOptions() const { return options_; }
    const std::shared_ptr<KLDTransport>& printerConnection() const { return transport_; }
    // The transport as the connection object the tasks pane is given with
    // the device (null without a device).
    KLDTransportConnection* deviceConnection() const { return connection_.get(); }
    // Asks for the device once the guard allows (nothing while the window
    // shows a sheet): connects, then applies the options.
    void startSelectingDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options = {},
                              const std::string& smartGroup = {});
    void performSelectDeviceWithParameters(objc::Object* sender);
    void performSelectDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                             const std::string& smartGroup);
    // Connects the window to the device now; false (logged) without a
    // transport or model configuration, the window as it was.
    bool selectDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options, const std::string& smartGroup);
    // The device list's choice: an available device is connected, another
    // leaves the window without device, waiting for it.
    void deviceSelectionViewDidSelectDevice(const std::optional<KLDDeviceInfo>& device, const std::string& smartGroup);
    // Drops the device; with an unavailable `device` the window waits for
    // it (deviceWaitInterval, repeating).
    void performDeselectDevice(const std::optional<KLDDeviceInfo>& device, const std::string& smartGroup = {});
    bool isWaitingForDevice() const { return reachabilityTimer_.isValid(); }
    void reachabilityTimer();

    // The device stopped answering (kKLDDeviceIsUnreachableNotification
    // posted for this window, by its status strip, leads here): the unavailability
    // sheet follows on the next pass of the event loop.
    void printerDidBecomeUnavailable();
    void unavailablityDelayedReaction(const QString& title);
    void connectionLostSheetDidDismiss(int returnCode);
    void reconnectAborted();
    void reconnectSheetDidEndWithResultCode(int code);

    // The device's URI changed (kKLDUriChangedNotification for this window,
    // user info kKLDNewUriKey): the window connects to the device of the
    // new URI, showing the task it shows.
    void deviceUriChanged(const std::optional<std::string>& uri);
    // A queue was made for a device (kKLDQueueIsCreatedForDeviceNotification
    // of any sender): the window's transport prints through it when the
    // device is the window's.
    void queueIsCreatedForDevice(const KLDDeviceInfo& device);
    // Task bundles built for another application were found
    // (kIncompatiblePluginsFoundNotification): an alert when `connection`
    // is this window's.
    void incompatibleTasksFound(const void* connection);
    // The connect sheet while a reconnect runs, else null.
    KLDConnectWindowController* connectWindow() const { return connectWindow_.get(); }
    bool isReconnecting() const { return reconnecting_; }
    void reset();

    // The unhide sequence: keys typed with Option alone held.
    void keyDown(const KLDKeyEvent& event);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    const QString& unhideSequence() const { return unhideSequence_; }

    // The model's configuration, whose "actionsMap" turns a launch action
    // into a task to select.
    void setModelConfiguration(CFDictionaryRef configuration);
    void applyLaunchOptions(const KLDLaunchOptions& options);
    void performAction(const std::string& action, const std::vector<std::string>& arguments);
    // Selects the task (posting "SelectTask" with this controller as
    // object) once the guard allows; false for an empty name.
    bool selectTaskWithBundleName(const std::string& name, std::shared_ptr<objc::Invocation> invocation);
    void performSelectTaskNotification(objc::Object* sender);
    // The task selected last.
    const std::optional<KLDTaskRequest>& selectedTask() const { return selectedTask_; }

    KLDTaskController* currentTask() const { return currentTask_; }
    void setCurrentTask(KLDTaskController* task) { currentTask_ = task; }

    // The window-settings record: "frameTopLeftPoint", "isToolbarVisible"
    // and the root controller's state under its persistence identifier.
    CFDictionaryRef copySettingDictionary() const;
    // Applies what the record holds; an absent key leaves that aspect.
    void applySettings(CFDictionaryRef settings);

    // The toolbar's web links: each opens the link of its key for the
    // window's device (KLDSupportLinksManager), through openWebPage.
    void launchQVSupport() { openLink(kKLDSupportURLKey); }
    void launchDorrinSupplies() { openLink(kKLDOrderURLKey); }
    void launchQVRegistration() { openLink(kKLDRegisterURLKey); }
    void launchProductRecycling() { openLink(kKLDRecycleURLKey); }
    // A "file" link as it is, another one not "http" on the device's web
    // server; nothing for an empty link or an "ews" address.
    void openWebPage(const QString& link);

    // The window's own items of the application's menus: in the View
    // menu, the toolbar's Hide/Show item (tag -105) after the item tagged
    // -104, else at the top; it is enabled while the window has no sheet
    // and is shown or minimised.
    void setupItemsInDevicesMenu(QMenu* menu);
    void setupItemsInViewMenu(QMenu* menu);
    void toggleToolbarShown();
    // The menus of the window's menu bar.
    QMenu* devicesMenu() const { return devicesMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }

    void activateWindow();
    // Closes the window once its controllers allow it, and tells the owner.
    void performCloseAndTerminate();
    void closeAndTerminate(objc::Object* sender);
    // The window's close button: the application quits once the guard
    // allows (the window is closed by the quit's review).
    void windowShouldClose();
    void performCloseWindow(objc::Object* sender);

    // KLDControllerWindowHost
    void updateKeyViewLoop() override;
    void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) override;
    void adjustWindowSize() override;
    const void* utilityWindowController() override { return this; }

    // The launcher that decides who handles a device this window asks for.
    KLDUtilityLauncher& launcher() { return launcher_; }
    // KLDUtilityLauncherDelegate
    int utilityLauncherRequestsToLaunchDevice(KLDUtilityLauncher* launcher, const KLDDeviceInfo& device,
                                              const KLDLaunchOptions& options) override;
    void utilityLauncherFinishedLaunchingForDevice(KLDUtilityLauncher* launcher, const KLDDeviceInfo& device,
                                                   const KLDLaunchOptions& options, int result) override;

    // KLDPostponedActionHost
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override;

private:
    friend class KLDUtilityWindow;
    struct DeviceRequest {
        KLDDeviceInfo device;
        KLDLaunchOptions options;
        std::string smartGroup;
    };
    void setUp(KLDUtilityWindowOwner* owner, CFDictionaryRef schema);
    // The launcher's answers: 0 connected, 5 not.
    int requestsToLaunchDevice(const DeviceRequest& request);
    void finishedLaunchingForDevice(const DeviceRequest& request, int result);
    void startCheckingDevice(const KLDDeviceInfo& device);
    void stopCheckingDevice(const KLDDeviceInfo& device);
    void setAvailability(const KLDDeviceInfo& device, bool available);
    void post(const char* name, CFDictionaryRef userInfo = nullptr);
    void performDidSelectDeviceNotification();
    void showSheetAlert(const QString& title, const QString& message, const QString& defaultButton,
                        const QString& alternateButton, std::function<void(int)> didEnd);
    void endSheet();
    void joinReconnect();
    void createLinkItems();
    void openLink(const char* key);

    KLDUtilityWindowOwner* owner_ = nullptr;
    QPointer<QMainWindow> window_;
    appkit::NSToolbar* toolbar_ = nullptr;
    KLDObjectOwner<KLDBaseViewController> root_;
    std::optional<KLDDeviceInfo> device_;
    std::string smartGroup_;
    KLDLaunchOptions options_;
    KLDTaskController* currentTask_ = nullptr;
    __CFOwner<CFDictionaryRef> configuration_;
    std::deque<KLDTaskRequest> pendingTasks_;
    std::optional<KLDTaskRequest> selectedTask_;
    std::deque<DeviceRequest> pendingDevices_;
    std::unique_ptr<KLDPostponedActionManager> actions_;
    std::shared_ptr<KLDTransport> transport_;
    KLDObjectOwner<KLDTransportConnection> connection_;
    KLDUtilityLauncher launcher_;
    KLDSupportLinksManager supportLinks_;
    QPointer<QMenu> devicesMenu_, viewMenu_;
    std::string launchGroup_;  // the smart group of the launch that runs
    // The waited-for device and its smart group.
    appkit::Timer reachabilityTimer_;
    std::optional<KLDDeviceInfo> awaitedDevice_;
    std::string awaitedGroup_;
    std::unique_ptr<KLDConnectWindowController> connectWindow_;
    KLDReconnectWorker reconnectWorker_;
    bool reconnecting_ = false;
    bool closing_ = false;                            // the quit's review closes the window
    std::optional<appkit::Point> pendingTopLeft_;     // placed again once decorated
    std::unique_ptr<KLDMainThreadInbox> mainThread_;  // the reconnect's answer
    QString unhideSequence_;
    double unhideSequenceBegin_ = 0;
};

#endif
