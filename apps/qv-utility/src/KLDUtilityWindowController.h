// One device window: its controller tree, toolbar, device and settings, and
// its close as an action behind the change guard of its controllers.
#ifndef TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H
#define TRV_QVUTILITY_KLDUTILITYWINDOWCONTROLLER_H

#include <AppKit/NSToolbar.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDPostponedActionManager.h>
#include <objcruntime/Runtime.h>

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDBaseViewController.h"
#include "KLDObjectOwner.h"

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
};

class KLDUtilityWindowController : public objc::Object, public KLDControllerWindowHost, public KLDPostponedActionHost {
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
    void startSelectingDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options = {},
                              const std::string& smartGroup = {});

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

    void activateWindow();
    // Closes the window once its controllers allow it, and tells the owner.
    void performCloseAndTerminate();
    void closeAndTerminate(objc::Object* sender);

    // KLDControllerWindowHost
    void updateKeyViewLoop() override;
    void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) override;
    void adjustWindowSize() override;
    const void* utilityWindowController() override { return this; }

    // KLDPostponedActionHost
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override;

private:
    friend class KLDUtilityWindow;
    void setUp(KLDUtilityWindowOwner* owner, CFDictionaryRef schema);

    KLDUtilityWindowOwner* owner_ = nullptr;
    QPointer<QMainWindow> window_;
    appkit::NSToolbar* toolbar_ = nullptr;
    KLDObjectOwner<KLDBaseViewController> root_;
    std::optional<KLDDeviceInfo> device_;
    std::string smartGroup_;
    KLDLaunchOptions options_;
    KLDTaskController* currentTask_ = nullptr;
    CFDictionaryRef configuration_ = nullptr;
    std::deque<KLDTaskRequest> pendingTasks_;
    std::optional<KLDTaskRequest> selectedTask_;
    std::unique_ptr<KLDPostponedActionManager> actions_;
};

#endif
