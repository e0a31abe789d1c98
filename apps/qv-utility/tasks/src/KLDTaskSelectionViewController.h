// The tasks of a window's device as an icon grid grouped by task group: one
// task wrapper per entry of the model's plug-in list that loads, hidden
// tasks kept out of view until a typed sequence unhides them, advanced ones
// shown only in advanced mode. The task the user opens goes to the
// delegate (the tasks host).
#ifndef TRV_QVUTILITY_TASKS_KLDTASKSELECTIONVIEWCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDTASKSELECTIONVIEWCONTROLLER_H

#include <AppKit/Geometry.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDTasks/KLDTaskPlugins.h>

#include <QPointer>

#include <optional>
#include <string>
#include <vector>

#include "KLDBaseViewController.h"
#include "KLDIconGroupsView.h"

class QScrollArea;

namespace kld::utility {

class KLDTaskViewController;
class KLDTaskSelectionViewController;

class KLDTaskSelectionDelegate {
public:
    virtual ~KLDTaskSelectionDelegate() = default;
    virtual void taskSelectionViewControllerDidSelectTask(KLDTaskSelectionViewController* list,
                                                          KLDTaskViewController* task) = 0;
    // The largest size the list may take; none: no limit.
    virtual std::optional<appkit::Size>
    maxAllowedViewSizeForTaskSelectionViewController(KLDTaskSelectionViewController*)
    {
        return std::nullopt;
    }
};

class KLDTaskSelectionViewController : public KLDBaseViewController, public KLDIconGroupsViewDelegate {
public:
    static constexpr double kMinimumWidth = 554;

    // The list of the model configuration's tasks for the connection
    // (count 1).
    static KLDTaskSelectionViewController* create(CFDictionaryRef modelDescription, objc::Object* connection,
                                                  const KLDTaskPlugins& plugins = KLDTaskPlugins());
    ~KLDTaskSelectionViewController() override;

    void setDelegate(KLDTaskSelectionDelegate* delegate) { delegate_ = delegate; }
    KLDIconGroupsView* tasksView() const { return tasksView_; }
    QWidget* firstKeyView() override { return tasksView_; }
    QWidget* lastKeyView() override { return tasksView_; }

    // Builds the grid.
    void update() { prepareTaskSelectionView(); }
    const std::vector<KLDTaskViewController*>& tasks() const { return tasks_; }
    const std::vector<KLDTaskViewController*>& hiddenTasks() const { return hiddenTasks_; }
    bool hasAdvancedTasks() const;
    bool advancedMode() const { return advancedMode_; }
    void setAdvancedMode(bool mode);
    KLDTaskViewController* taskViewControllerForTaskWithBundleName(const std::string& name) const;
    // Unhides every hidden task that accepts the sequence; true when one did
    // (the grid is then rebuilt once).
    bool unhideTaskWithSequence(const QString& sequence);
    void searchKeyword(const QString& text) { tasksView_->searchKeyword(text); }
    static QString taskGroupForCode(int code);
    // Widens the view to the minimum width and sets its height.
    void adjustViewSize();
    int gridBuilds() const { return gridBuilds_; }

    void iconGroupsViewDidActivateItem(KLDIconGroupsView* view, const KLDIconGroupsViewItem& item) override;

protected:
    QWidget* loadView() override;

private:
    void prepareTaskSelectionView();
    void setHeight();

    KLDTaskSelectionDelegate* delegate_ = nullptr;
    QPointer<KLDIconGroupsView> tasksView_;
    QPointer<QScrollArea> scrollView_;
    std::vector<KLDTaskViewController*> tasks_;        // retained
    std::vector<KLDTaskViewController*> hiddenTasks_;  // a subset of tasks_
    bool advancedMode_ = false;
    int gridBuilds_ = 0;
};

}  // namespace kld::utility

#endif
