// The base of a task plug-in's principal class. A task bundle carries the
// "CoreCompatibility" value of the application it was built for and a
// principal class derived from KLDTaskController; the application makes one
// task object per device and window, and talks to it through the operations
// below, in this order: initWithPrinterConnection, checkApplicability, then
// the list's questions (isHidden, isAdvanced, taskName, taskIcon, taskGroup,
// searchKeywords), taskView with the activation calls around its install,
// and isBusy / isChanged / apply whenever the window's change guard asks.
// Everything runs on the main thread.
#ifndef TRV_KLDTASKS_KLDTASKCONTROLLER_H
#define TRV_KLDTASKS_KLDTASKCONTROLLER_H

#include <CoreFoundation/TRVCFOwner.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDExport.h>
#include <objcruntime/Runtime.h>

#include <QIcon>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

namespace kld {

class KLDTaskController;

// Task groups: the code only chooses the group's title.
enum KLDTaskGroup : int {
    kKLDTaskGroupInformationAndSupport = 0,
    kKLDTaskGroupPrinterSettings = 1,
    kKLDTaskGroupFaxSettings = 2,
    kKLDTaskGroupNetworkSettings = 3,
    kKLDTaskGroupInformation = 4,
    kKLDTaskGroupJobCenter = 5,
    kKLDTaskGroupColorCenter = 6,
    kKLDTaskGroupConfiguration = 7,
    kKLDTaskGroupSupport = 8,
    kKLDTaskGroupScanSettings = 9,
};

// The localisation key of a group's title ("kTaskGroupUnknownTitleKey" for
// any code not listed).
KLD_EXPORT const char* KLDTaskGroupTitleKey(int code);

// Who waits for the end of apply().
class KLD_EXPORT KLDTaskApplyDelegate {
public:
    virtual ~KLDTaskApplyDelegate() = default;
    // `applied` says whether the settings reached the device.
    virtual void taskControllerDidApplySettings(KLDTaskController* task, bool applied, QWidget* window,
                                                objc::Object* userInfo) = 0;
};

class KLD_EXPORT KLDTaskController : public objc::Object {
public:
    KLDTaskController();
    ~KLDTaskController() override;

    // Loading. False: the task is not offered. The base keeps the
    // connection (retained) and answers true.
    virtual bool initWithPrinterConnection(objc::Object* connection);
    // The model's plug-in description (kept as taskConfig). False: the task
    // does not apply to this device and is released.
    virtual bool checkApplicability(CFDictionaryRef description);
    objc::Object* printerConnection() const { return connection_; }
    CFDictionaryRef taskConfig() const { return config_.get(); }
    // The file name of the bundle holding the task's class, without its
    // extension: actions select a task by it.
    std::string bundleName() const;

    // The list.
    virtual bool isHidden() { return false; }
    virtual bool isAdvanced() { return false; }
    virtual QString taskName() { return QString::fromStdString(bundleName()); }
    virtual QIcon taskIcon() { return {}; }
    virtual int taskGroup() { return kKLDTaskGroupInformationAndSupport; }
    // The words a search finds the task by (beside its name): the base
    // answers the description's "SearchKeywords" (texts; at most 64 of 256
    // characters each are read).
    virtual QStringList searchKeywords();
    // Asked while the task is hidden with the keys typed so far (Alt held).
    virtual bool isUnhideKeySequence(const QString&) { return false; }

    // The view and its part of the window's key-view loop.
    virtual QWidget* taskView() { return nullptr; }
    virtual QWidget* firstKeyView() { return taskView(); }
    virtual QWidget* lastKeyView() { return taskView(); }
    virtual void taskWillBecameActive(objc::Object*) {}
    virtual void taskWillResignActive() {}
    virtual void taskDidBecameActive() {}
    virtual void validateControls() {}

    // The change guard: a busy task refuses, a changed one asks the user.
    virtual bool isBusy() { return false; }
    virtual bool isChanged() { return false; }
    // Stores the changes; when done, the delegate hears whether they were
    // applied (on the main thread). The base applies nothing and answers
    // true at once.
    virtual void apply(objc::Object* sender, KLDTaskApplyDelegate* delegate, objc::Object* userInfo);

    // The window's controller, the object of the notifications the task
    // posts; set by the application while the task is shown.
    const void* utilityWindowController() const { return windowController_; }
    void setUtilityWindowController(const void* controller) { windowController_ = controller; }
    // Posts kKLDCriticalTaskWillStartNotification (with "deviceState" when
    // given, >= 0) and kKLDCriticalTaskDidFinishNotification around work
    // that talks to the device on its own: the status strip pauses.
    void postCriticalTaskWillStart(int deviceState = -1);
    void postCriticalTaskDidFinish();

private:
    objc::Object* connection_ = nullptr;
    TRVCFOwner<CFDictionaryRef> config_;
    const void* windowController_ = nullptr;
};

}  // namespace kld

#endif
