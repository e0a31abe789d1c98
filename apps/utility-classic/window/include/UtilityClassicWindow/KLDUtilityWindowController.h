// The one window of the single-device utility: the printer's tasks listed
// by group on the left, the current task's view on the right with the apply
// button below it (the window fits itself to the view), the status monitor's
// pane, and the button that opens the printer selector. Unsaved task
// changes are guarded before the task, the printer or the advanced mode
// changes and before the window closes.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDUTILITYWINDOWCONTROLLER_H
#define TRV_UTILITYCLASSICWINDOW_KLDUTILITYWINDOWCONTROLLER_H

#include <CoreFoundation/CoreFoundation.h>

#include <QLabel>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/DataSource.h"
#include "AppKit/Timer.h"
#include "UtilityClassic/KLDMonitor.h"
#include "UtilityClassic/KLDTransport.h"
#include "UtilityClassicWindow/KLDHiddenTasks.h"
#include "UtilityClassicWindow/KLDStatusPane.h"
#include "UtilityClassicWindow/KLDTask.h"
#include "UtilityClassicWindow/KLDTaskTree.h"

class QMenu;
class QTreeView;
class QWidget;
class QAbstractButton;

namespace appkit {
class NSUserDefaults;
class OutlineModel;
}  // namespace appkit

namespace kldclassic {

class KLDTexturedButton;
class KLDStatusAlertWindowController;

// What the application controller does for the window.
class KLDUtilityWindowHost {
public:
    virtual ~KLDUtilityWindowHost() = default;
    // Opens the printer selector and ends the application.
    virtual void runTolvast() = 0;
    virtual void replyToPrinterShouldChange(bool answer) = 0;
    virtual void replyToAdvancedModeShouldChange(bool /*answer*/) {}
    virtual void utilityWindowWillClose() {}
};

class KLDUtilityWindowController final : public QObject, public appkit::NSOutlineViewDataSource {
public:
    // The window's least task view and what the window adds around one.
    static constexpr double kMinTaskWidth = 455, kMinTaskHeight = 350;
    static constexpr double kExtraWidth = 242, kExtraHeight = 82;
    // The status pane's height.
    static constexpr double kMonitorHeight = 50;

    KLDUtilityWindowController(KLDUtilityWindowHost& host, KLDTaskLoader loader, appkit::NSUserDefaults& defaults);
    ~KLDUtilityWindowController() override;

    QWidget* window() const { return window_; }
    QAbstractButton* applyButton() const;
    QTreeView* taskList() const { return list_; }
    QWidget* taskViewContainer() const { return taskContainer_; }
    QWidget* listViewContainer() const { return listContainer_; }

    // Shows the printer: its tasks from the description's "Plugins", its
    // connection settings, its status monitor from "Monitor", and the task
    // named by "lastTask" (else the first); when no task can be selected the
    // application controller opens the printer selector.
    void selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef modelDescription);
    KLDTransport* printerConnection() const { return transport_.get(); }

    // The task of the plug-in name (else the first listed), then the
    // invocation's call on it; false when no task can be selected.
    bool selectTaskWithBundleName(const std::optional<QString>& name, const QString& selector = {},
                                  CFArrayRef arguments = nullptr);
    KLDTask* currentTask() const { return currentTask_; }
    const KLDTaskTree& taskTree() const { return tree_; }

    // The change guard: true goes ahead at once; false waits for the sheet
    // (answered through the host) or refuses for a busy task.
    bool printerShouldChange();
    bool advancedModeShouldChange();
    bool windowShouldClose();
    bool shouldSelectTaskTreeNode(KLDTaskTreeNode* node);
    // The list and the View menu again (after the advanced mode changed or a
    // task was unhidden), keeping the current task where it is still listed.
    void reloadUserInterface();
    void setViewMenu(QMenu* menu) { viewMenu_ = menu; }
    // The application's menu bar, which the window (its owner from now on)
    // shows above its views: the window grows by the bar's height.
    void setMenuBar(QMenuBar* bar);
    QMenuBar* menuBar() const { return menuBar_; }

    // Fits the window to a task view of that size.
    void fitWindowToTaskViewSize(double width, double height);

    // A key typed with the given modifiers (hidden tasks' sequences).
    void keyDown(const QString& characters, Qt::KeyboardModifiers modifiers, double timestamp);
    void flagsChanged(Qt::KeyboardModifiers modifiers);

    void setPrinterPublicName(const std::optional<std::string>& name);
    // The status pane: the monitor, its lines and its alert.
    KLDStatusPane& statusPane() const { return *status_; }
    KLDMonitor* statusMonitor() const { return status_->monitor(); }
    QLabel* monitorLine(KLDMonitorHost::Field field) const { return status_->line(field); }
    KLDStatusAlertWindowController* statusAlert() const { return status_->alert(); }

    // NSOutlineViewDataSource
    int numberOfChildren(void* item) const override;
    void* child(int index, void* item) const override;
    bool isItemExpandable(void* item) const override;
    QVariant objectValue(const QString& column, void* item, int role) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class SelectionModel;
    enum class Guard { taskSelection, printerChange, advancedMode, windowClose };

    void buildWindow();
    void reset();
    void buildTaskList();
    void fillViewMenu();
    void emptyViewMenu();
    bool selectNode(KLDTaskTreeNode* node);
    void selectionDidChange();
    void selectTask(KLDTask* task);
    void deselectTask(KLDTask* task);
    void setMenuState(KLDTask* task, bool on);
    void saveLastTask();
    bool runGuard(Guard guard, KLDTaskTreeNode* node);
    QString localizedText(const char* key) const;
    bool isAdvancedMode() const;

    KLDUtilityWindowHost& host_;
    KLDTaskLoader loader_;
    appkit::NSUserDefaults& defaults_;
    QPointer<QWidget> window_;
    QWidget* monitorPane_ = nullptr;
    QWidget* taskContainer_ = nullptr;
    QWidget* listContainer_ = nullptr;
    QTreeView* list_ = nullptr;
    KLDTexturedButton* applyButton_ = nullptr;
    QAbstractButton* selectorButton_ = nullptr;
    appkit::OutlineModel* model_ = nullptr;
    SelectionModel* selection_ = nullptr;

    std::unique_ptr<KLDTransport> transport_;
    std::vector<std::unique_ptr<KLDTask>> tasks_;
    KLDHiddenTasks hiddenTasks_;
    KLDTask* currentTask_ = nullptr;
    KLDTaskTree tree_;
    QMenu* viewMenu_ = nullptr;
    QPointer<QMenuBar> menuBar_;
    std::map<KLDTask*, QAction*> menuItems_;
    bool checkChangesAlertShowed_ = false;
    bool programmaticSelection_ = false;
    std::unique_ptr<KLDStatusPane> status_;
};

}  // namespace kldclassic

#endif
