// One device window: the frame of its controller tree, toolbar and menus,
// the device it shows (with the transport and the model's configuration),
// and its close as an action behind the change guard of its controllers.
// What the window does stands in its feature controllers: launching a
// device (KLDDeviceLaunching), the tasks of the launch actions
// (KLDLaunchActions), the device's reachability and reconnect
// (KLDDeviceReachability), the web links and menu items (KLDWindowLinks),
// the keys (KLDUnhideKeys) and the window's settings record
// (KLDWindowSettings).
#ifndef TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H
#define TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H

#include <AppKit/Geometry.h>
#include <AppKit/NSToolbar.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDPostponedActionManager.h>
#include <KLDCommonLib/KLDTransport.h>
#include <KLDCommonLib/KLDTransportConnection.h>
#include <objcruntime/Runtime.h>
#include <ObjectOwner.h>

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KLDBaseViewController.h"
#include "KLDUtilityWindowOwner.h"

namespace kld {
class KLDTaskController;
}  // namespace kld

namespace kld::utility {

class KLDDeviceLaunching;
class KLDDeviceReachability;
class KLDLaunchActions;
class KLDUnhideKeys;
class KLDWindowLinks;
class KLDWindowSettings;

class KLDUtilityWindowController : public objc::Object, public KLDControllerWindowHost, public KLDPostponedActionHost {
public:
    // A new window controller (count 1) with the controllers `schema`
    // describes (none when null).
    static KLDUtilityWindowController* create(KLDUtilityWindowOwner* owner, CFDictionaryRef schema);
    ~KLDUtilityWindowController() override;

    QMainWindow* window() const { return window_; }
    appkit::NSToolbar* toolbar() const { return toolbar_; }
    KLDBaseViewController* rootController() const { return root_.get(); }
    KLDUtilityWindowOwner* owner() const { return owner_; }
    // The application's device selection (null without an owner).
    KLDDeviceSelection* deviceSelection() const;

    // The feature controllers.
    KLDDeviceLaunching& launching() const { return *launching_; }
    KLDLaunchActions& launchActions() const { return *launchActions_; }
    KLDDeviceReachability& reachability() const { return *reachability_; }
    KLDWindowLinks& links() const { return *links_; }
    KLDUnhideKeys& keys() const { return *keys_; }
    KLDWindowSettings& settings() const { return *settings_; }

    // The device the window shows, its smart group and launch options, the
    // transport and, as the tasks pane is given it, the transport's
    // connection object (none without a device), and the model's
    // configuration.
    const std::optional<KLDDeviceInfo>& windowDevice() const { return device_; }
    const std::string& smartGroupName() const { return smartGroup_; }
    const KLDLaunchOptions& launchOptions() const { return options_; }
    const std::shared_ptr<KLDTransport>& printerConnection() const { return transport_; }
    KLDTransportConnection* deviceConnection() const { return connection_.get(); }
    CFDictionaryRef modelConfiguration() const { return configuration_.get(); }
    void setModelConfiguration(CFDictionaryRef configuration);
    // The window shows the device from now on: titled with its name.
    void showDevice(const KLDDeviceInfo& device, std::shared_ptr<KLDTransport> transport,
                    const KLDLaunchOptions& options, const std::string& smartGroup, CFDictionaryRef configuration);
    // Drops the device (the window is titled with the application again).
    void reset();

    // Asks for the device once the guard allows (KLDDeviceLaunching).
    void startSelectingDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options = {},
                              const std::string& smartGroup = {});

    kld::KLDTaskController* currentTask() const { return currentTask_; }
    void setCurrentTask(kld::KLDTaskController* task) { currentTask_ = task; }

    // The change guard's actions of the window's controllers: each runs
    // once the controllers allow it, with the object it is asked with.
    bool performPostponedAction(const char* action, objc::Object* object);
    // Operations the guard runs by name.
    void performSelectDeviceWithParameters(objc::Object* request);
    void performSelectTaskNotification(objc::Object* request);
    void closeAndTerminate(objc::Object* sender);
    void performCloseWindow(objc::Object* sender);

    // A notification with this controller as object.
    void post(const char* name, CFDictionaryRef userInfo = nullptr);
    // A critical alert sheet on the window; `didEnd` gets its return code.
    void showSheetAlert(const QString& title, const QString& message, const QString& defaultButton,
                        const QString& alternateButton, std::function<void(int)> didEnd);
    // Ends and removes the window's sheet, if it shows one.
    void endSheet();

    void activateWindow();
    // Closes the window once its controllers allow it, and tells the owner.
    void performCloseAndTerminate();
    // The window's close button: the application quits once the guard
    // allows (the window is closed by the quit's review).
    void windowShouldClose();
    bool isClosing() const { return closing_; }
    // A top-left point placed again once the window manager decorated the
    // window (none when there is none waiting).
    std::optional<appkit::Point> takePendingTopLeft();
    void setPendingTopLeft(const appkit::Point& topLeft) { pendingTopLeft_ = topLeft; }

    // The menus of the window's menu bar.
    QMenu* devicesMenu() const { return devicesMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }

    // KLDControllerWindowHost
    void updateKeyViewLoop() override;
    void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) override;
    void adjustWindowSize() override;
    const void* utilityWindowController() override { return this; }

    // KLDPostponedActionHost
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override;

private:
    void setUp(KLDUtilityWindowOwner* owner, CFDictionaryRef schema);

    KLDUtilityWindowOwner* owner_ = nullptr;
    QPointer<QMainWindow> window_;
    appkit::NSToolbar* toolbar_ = nullptr;
    ObjectOwner<KLDBaseViewController> root_;
    std::optional<KLDDeviceInfo> device_;
    std::string smartGroup_;
    KLDLaunchOptions options_;
    kld::KLDTaskController* currentTask_ = nullptr;
    TRVCFOwner<CFDictionaryRef> configuration_;
    std::shared_ptr<KLDTransport> transport_;
    ObjectOwner<KLDTransportConnection> connection_;
    std::unique_ptr<KLDPostponedActionManager> actions_;
    QPointer<QMenu> devicesMenu_, viewMenu_;
    bool closing_ = false;                         // the quit's review closes the window
    std::optional<appkit::Point> pendingTopLeft_;  // placed again once decorated
    std::unique_ptr<KLDDeviceLaunching> launching_;
    std::unique_ptr<KLDLaunchActions> launchActions_;
    std::unique_ptr<KLDDeviceReachability> reachability_;
    std::unique_ptr<KLDWindowLinks> links_;
    std::unique_ptr<KLDUnhideKeys> keys_;
    std::unique_ptr<KLDWindowSettings> settings_;
};

}  // namespace kld::utility

#endif
