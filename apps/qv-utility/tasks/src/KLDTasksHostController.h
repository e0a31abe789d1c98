// The tasks pane of a device window: a monitor strip along the top with
// the device's status pane, and below it the task area showing one of a
// message (no device, or the device is not available), the device's task
// list, or one task. It follows the device the window selects, selects the
// tasks that actions and menus name, contributes the View menu's task items
// and the "Tasks" and "Search" toolbar items, switches advanced mode and
// answers the change guard from what the task area shows.
#ifndef TRV_QVUTILITY_TASKS_KLDTASKSHOSTCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDTASKSHOSTCONTROLLER_H

#include <AppKit/NSToolbar.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <ObjectOwner.h>

#include <QMenu>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

#include "KLDBaseViewController.h"
#include "KLDConnectionNumber.h"
#include "KLDSearchWindowController.h"
#include "KLDTaskSelectionViewController.h"

namespace objc {
class Invocation;
}

namespace kld::utility {

class KLDMessageViewController;
class KLDMonitorController;
class KLDTaskViewController;
class KLDUtilityWindowController;

class KLDTasksHostController : public KLDBaseViewController,
                               public KLDTaskSelectionDelegate,
                               public KLDSearchWindowDelegate {
public:
    // View menu tags.
    static constexpr int kSearchItemTag = -104;
    static constexpr int kShowAllItemTag = -101;
    static constexpr int kAdvancedItemTag = -102;
    static constexpr int kTaskItemTag = -103;
    static constexpr double kMessageWidth = 554;
    static constexpr double kMessageHeight = 350;
    static constexpr double kMinimumTaskWidth = 455;

    KLDTasksHostController();
    ~KLDTasksHostController() override;
    bool initWithParameters(CFDictionaryRef parameters) override;
    std::string persistenceIdentifier() const override { return "TasksHostPreferences"; }

    QWidget* monitorHolder() const { return monitorHolder_; }
    QWidget* taskHolder() const { return taskHolder_; }
    KLDMonitorController* monitorController() const { return monitorController_.get(); }
    KLDBaseViewController* taskHolderController() const { return taskHolderController_.get(); }
    KLDTaskSelectionViewController* taskSelectionController() const { return taskSelection_.get(); }
    KLDMessageViewController* messageController() const { return message_.get(); }
    KLDSearchWindowController& searchWindowController() { return search_; }
    KLDSearchToolbarItem* searchToolbarItem() const { return searchItem_.get(); }
    // Where task plug-ins are looked for (the application's by default).
    void setPlugins(const KLDTaskPlugins& plugins) { plugins_ = plugins; }

    void didInstall() override;
    void willUninstall() override;
    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    appkit::Size wantedViewSize() override;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;

    // Notifications of the window.
    void utilityWindowControllerDidSelectDevice(CFDictionaryRef info);
    void selectTask(CFDictionaryRef info);
    void unhideTask(CFDictionaryRef info);

    // Tasks.
    void performSelectTask(KLDTaskViewController* task);
    void performShowAllTasks(objc::Object*);
    void showAllTasks();
    void performTaskSelectionByMenuItem(objc::Object* task);
    void selectTaskByMenuItem(QAction* item);
    void toggleAdvancedMode();
    void performAdvancedModeToggle(objc::Object* showAll);
    bool performInvocation(objc::Invocation& invocation, KLDTaskViewController* target);

    // Menu, toolbar and search.
    void setupItemsInViewMenu(QMenu* menu) override;
    void updateSelectedTaskInViewMenu();
    void installToolbarItems(appkit::NSToolbar* toolbar);
    // Item validation. A usable window has no sheet attached and is shown
    // or minimised. The View menu's items are validated before the menu
    // shows (the advanced-mode item also gets its check), the toolbar's
    // whenever the task area changes.
    bool windowIsUsable() const;
    bool validateMenuItem(QAction* item);
    bool validateToolbarItem(QAction* item);
    bool validateUserInterfaceItem() const;
    void validateToolbarItems();
    void performSearchWithKeyword(const QString& text);
    void showSearch();

    // KLDTaskSelectionDelegate
    void taskSelectionViewControllerDidSelectTask(KLDTaskSelectionViewController*,
                                                  KLDTaskViewController* task) override;
    std::optional<appkit::Size>
    maxAllowedViewSizeForTaskSelectionViewController(KLDTaskSelectionViewController*) override;
    // KLDSearchWindowDelegate
    void searchWindowControllerDidEndWithCode(KLDSearchWindowController* controller, int code) override;

    void tile();

protected:
    QWidget* loadView() override;

private:
    void replaceController(KLDBaseViewController* old, KLDBaseViewController* replacement, QWidget* holder);
    void installControllerView(QWidget* view, QWidget* holder);
    void showMonitorHolderIfNeeded();
    void hideMonitorHolderIfNeeded();
    double monitorHeight() const;
    void setSearchTexts(const QString& text);
    KLDUtilityWindowController* windowController() const;
    QWidget* window() const;

    QPointer<QWidget> monitorHolder_;
    QPointer<QWidget> taskHolder_;
    ObjectOwner<KLDMonitorController> monitorController_;
    ObjectOwner<KLDBaseViewController> taskHolderController_;
    ObjectOwner<KLDTaskSelectionViewController> taskSelection_;
    ObjectOwner<KLDMessageViewController> message_;
    KLDSearchWindowController search_;
    std::unique_ptr<KLDSearchToolbarItem> searchItem_;
    QPointer<QMenu> viewMenu_;
    QMetaObject::Connection viewMenuValidation_;
    QPointer<appkit::NSToolbar> toolbar_;
    QPointer<QAction> tasksToolbarItem_;
    const void* observed_ = nullptr;
    bool monitorShown_ = false;
    KLDTaskPlugins plugins_;
};

}  // namespace kld::utility

#endif
