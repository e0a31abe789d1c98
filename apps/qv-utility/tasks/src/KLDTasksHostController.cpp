/*
 * Fills a device window: a monitor pane above, and below it the message, the task list or one
 * task. A device selection with a model and a connection builds a new pane and list; anything less
 * returns to the message. Content is exchanged through replaceController, which retires the old
 * controller, puts the new one in its slot, installs its view and then tells it so. Some user
 * requests are handed on as postponed actions by selector name; the perform methods behind them
 * make the change without asking the shown task.
 */
#include "KLDTasksHostController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNumber.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "KLDLaunchActions.h"
#include "KLDLocalizedText.h"
#include "KLDMessageViewController.h"
#include "KLDMonitorController.h"
#include "KLDNotifications.h"
#include "KLDTaskViewController.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

// These names are looked up again with sel_registerName when an action is postponed, so they must
// match the strings used there.
OBJC_REGISTER_CLASS(
    gKLDTasksHostController,
    {"KLDTasksHostController",
     "KLDBaseViewController",
     []() -> objc::Object* { return new KLDTasksHostController; },
     {},
     {objc::Method<&KLDTasksHostController::performShowAllTasks>("performShowAllTasks:"),
      objc::Method<&KLDTasksHostController::performTaskSelectionByMenuItem>("performTaskSelectionByMenuItem:"),
      objc::Method<&KLDTasksHostController::performAdvancedModeToggle>("performAdvancedModeToggle:")}});

constexpr int kMonitorHeight = 44;

// The host's view: lays out its two holders when it changes size.
class TasksHostView : public QWidget {
public:
    explicit TasksHostView(KLDTasksHostController* host) : host_(host) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        host_->tile();
    }

private:
    KLDTasksHostController* host_;
};

// The object that says "yes" to performAdvancedModeToggle:.
objc::Object& ShowAllTasks()
{
    // Its address is the whole message: performAdvancedModeToggle compares its argument with this
    // object, so null or another sender toggles the mode without opening the list.
    static objc::Object* yes = new objc::Object;  // kept for the process
    return *yes;
}

}  // namespace

KLDTasksHostController::KLDTasksHostController() = default;

KLDTasksHostController::~KLDTasksHostController()
{
    // The observers and the search delegate go first, so that they cannot call into a
    // half-destroyed host; the shown controllers then hear willUninstall before their counts are
    // dropped.
    QObject::disconnect(viewMenuValidation_);
    willUninstall();
    search_.setDelegate(nullptr);
    if (monitorController_)
        monitorController_->willUninstall();
    monitorController_.reset();
    if (taskHolderController_)
        taskHolderController_->willUninstall();
    taskHolderController_.reset();
    taskSelection_.reset();
    message_.reset();
    // While the pane is hidden its holder has no parent, so no other widget would delete it.
    delete monitorHolder_.data();
}

QWidget* KLDTasksHostController::loadView()
{
    auto* view = new TasksHostView(this);
    view->resize(static_cast<int>(kMessageWidth), static_cast<int>(kMessageHeight) + kMonitorHeight);
    monitorHolder_ = new QWidget;
    monitorHolder_->resize(static_cast<int>(kMessageWidth), kMonitorHeight);
    taskHolder_ = new QWidget(view);
    return view;
}

bool KLDTasksHostController::initWithParameters(CFDictionaryRef parameters)
{
    if (!KLDBaseViewController::initWithParameters(parameters))
        return false;
    search_.setDelegate(this);
    searchItem_ = std::make_unique<KLDSearchToolbarItem>();
    auto* message = static_cast<KLDMessageViewController*>(
        objc::class_createInstance(objc::objc_getClass("KLDMessageViewController")));
    TRVCFOwner<CFStringRef> text(appkit::CreateCFString(KLDLocalized("DeviceNotSelectedMessageString")));
    const void* key = CFSTR("Message");
    const void* value = text.get();
    TRVCFOwner<CFDictionaryRef> messageParameters(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    message->initWithParameters(messageParameters);
    message->setParent(this);
    // message_ keeps the creation count and replaceController takes another, so the message
    // survives being replaced and can be shown again for a later selection.
    message_.reset(message);
    // Done before the message goes in, since the size reported to the parent includes the pane's
    // height while the pane counts as shown.
    hideMonitorHolderIfNeeded();
    replaceController(nullptr, message_.get(), taskHolder_);
    updateKeyViewLoop();
    return true;
}

KLDUtilityWindowController* KLDTasksHostController::windowController() const
{
    const KLDBaseViewController* root = this;
    while (root->parent())
        root = root->parent();
    return dynamic_cast<KLDUtilityWindowController*>(root->windowHost());
}

QWidget* KLDTasksHostController::window() const
{
    return view() ? view()->window() : nullptr;
}

void KLDTasksHostController::didInstall()
{
    observed_ = utilityWindowController();
    if (observed_) {
        KLDObserve<KLDTasksHostController, &KLDTasksHostController::utilityWindowControllerDidSelectDevice>(
            this, kKLDUtilityWindowControllerDidSelectDeviceNotification, observed_);
        KLDObserve<KLDTasksHostController, &KLDTasksHostController::selectTask>(this, "SelectTask", observed_);
        KLDObserve<KLDTasksHostController, &KLDTasksHostController::unhideTask>(this, "UnhideTask", observed_);
    }
    if (KLDUtilityWindowController* window = windowController())
        installToolbarItems(window->toolbar());
    KLDBaseViewController::didInstall();
}

void KLDTasksHostController::willUninstall()
{
    // observed_ doubles as the mark of being registered. One call drops all three registrations,
    // and after it the pointer is null, so the destructor's call does nothing more.
    if (observed_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    observed_ = nullptr;
}

double KLDTasksHostController::monitorHeight() const
{
    return monitorHolder_ ? monitorHolder_->height() : 0;
}

void KLDTasksHostController::tile()
{
    QWidget* own = view();
    if (!own || !taskHolder_)
        return;
    // With the pane shown, 44 high, and a view 400 high, the task holder starts at 44 and gets
    // 356; with the pane hidden it starts at 0 and gets 400.
    const int m = monitorShown_ ? static_cast<int>(monitorHeight()) : 0;
    if (monitorShown_)
        monitorHolder_->setGeometry(0, 0, own->width(), m);
    taskHolder_->setGeometry(0, m, own->width(), own->height() - m);
    if (taskHolderController_ && taskHolderController_->view()) {
        QWidget* shown = taskHolderController_->view();
        // The message and the list fill the holder exactly. A task is enlarged but not shrunk: one
        // 600 wide in a holder of 554 keeps its 600.
        if (taskHolderController_.get() == message_.get() ||
            (taskSelection_ && taskHolderController_.get() == taskSelection_.get()))
            shown->setGeometry(taskHolder_->rect());
        else
            shown->resize(std::max(shown->width(), taskHolder_->width()),
                          std::max(shown->height(), taskHolder_->height()));
    }
    if (monitorShown_ && monitorController_ && monitorController_->view())
        monitorController_->view()->setGeometry(monitorHolder_->rect());
}

void KLDTasksHostController::showMonitorHolderIfNeeded()
{
    if (monitorShown_)
        return;
    monitorShown_ = true;
    // setParent hides a widget, so show has to follow it.
    monitorHolder_->setParent(view());
    monitorHolder_->show();
    tile();
}

void KLDTasksHostController::hideMonitorHolderIfNeeded()
{
    if (!monitorShown_ && monitorHolder_ && !monitorHolder_->parent())
        return;
    monitorShown_ = false;
    monitorHolder_->hide();
    monitorHolder_->setParent(nullptr);
    tile();
}

void KLDTasksHostController::replaceController(KLDBaseViewController* old, KLDBaseViewController* replacement,
                                               QWidget* holder)
{
    if (old) {
        // Kept until the current event is over: it may be the sender.
        old->retain();
        QTimer::singleShot(0, [old] { old->release(); });
        old->willUninstall();
    }
    // The slot takes over this count, so callers keep their own and release it themselves, as the
    // device selection does with its new pane. If old and replacement are the same controller, it
    // goes through uninstall and install once more.
    if (replacement)
        replacement->retain();
    // The holder chooses the slot, and the cast demands that callers pass a monitor pane or null
    // for monitorHolder_. The slot is set before the view goes in, because tile reads it when the
    // host changes size.
    if (holder == taskHolder_)
        taskHolderController_.reset(replacement);
    else
        monitorController_.reset(static_cast<KLDMonitorController*>(replacement));
    installControllerView(replacement ? replacement->view() : nullptr, holder);
    if (QWidget* w = window())
        w->setWindowModified(false);
    if (replacement)
        replacement->didInstall();
    validateToolbarItems();
}

void KLDTasksHostController::installControllerView(QWidget* view, QWidget* holder)
{
    // Views are detached, not deleted: they belong to their controllers, and the message or the
    // list can come back.
    for (QWidget* child : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != view)
            child->setParent(nullptr);
    }
    if (!view) {
        holder->update();
        return;
    }
    const bool isMessage = message_ && view == message_->view();
    const bool isList = taskSelection_ && view == taskSelection_->view();
    view->setParent(holder);
    // The list or a task reports its own size to the parent; the message and the monitor pane are
    // fitted to the holder instead.
    if (holder == taskHolder_ && !isMessage) {
        double w = view->width(), h = view->height();
        view->move(0, 0);
        // A task 480 by 300 in a holder 554 wide is first widened to 554. With a size hint of 700
        // by 420 it then becomes 700 by 420, and the parent is told 700 by 464 when a pane 44 high
        // is shown. A hint 500 wide leaves it at 554 by 300.
        if (!isList) {
            if (holder->width() != w) {
                view->resize(holder->width(), static_cast<int>(h));
                w = holder->width();
            }
            const QSize preferred = view->sizeHint();
            if (preferred.width() > w) {
                view->resize(preferred);
                w = preferred.width();
                h = preferred.height();
            }
        }
        notifyParentAboutChangingSize({w, h + (monitorShown_ ? monitorHeight() : 0)});
    } else {
        view->setGeometry(holder->rect());
    }
    view->show();
    if (isMessage)
        notifyParentAboutChangingSize({kMessageWidth, kMessageHeight + (monitorShown_ ? monitorHeight() : 0)});
    holder->update();
}

QWidget* KLDTasksHostController::firstKeyView()
{
    return taskHolderController_ ? taskHolderController_->firstKeyView() : nullptr;
}

QWidget* KLDTasksHostController::lastKeyView()
{
    return taskHolderController_ ? taskHolderController_->lastKeyView() : nullptr;
}

void KLDTasksHostController::setSearchTexts(const QString& text)
{
    if (searchItem_)
        searchItem_->view()->setText(text);
    search_.setSearchString(text);
}

void KLDTasksHostController::utilityWindowControllerDidSelectDevice(CFDictionaryRef info)
{
    CFTypeRef model = info ? CFDictionaryGetValue(info, KLDNotificationName(kKLDModelDescriptionUserInfoKey)) : nullptr;
    if (model && CFGetTypeID(model) != CFDictionaryGetTypeID())
        model = nullptr;
    objc::Object* connection = KLDConnectionFromUserInfo(info);
    if (model && connection) {
        auto config = static_cast<CFDictionaryRef>(model);
        CFTypeRef monitorDescription = CFDictionaryGetValue(config, KLDNotificationName(kDeviceConfigMonitorKey));
        KLDMonitorController* pane = KLDMonitorController::create(
            monitorDescription && CFGetTypeID(monitorDescription) == CFDictionaryGetTypeID()
                ? static_cast<CFDictionaryRef>(monitorDescription)
                : nullptr,
            connection);
        pane->setParent(this);
        // The holder comes up before the pane is installed, so that the pane's view is fitted to
        // the holder's laid-out width.
        showMonitorHolderIfNeeded();
        replaceController(monitorController_.get(), pane, monitorHolder_);
        pane->release();

        // The old list is dropped here while one of its tasks may still be on screen; that task
        // lives on through the count of taskHolderController_.
        taskSelection_.reset(KLDTaskSelectionViewController::create(config, connection, plugins_));
        taskSelection_->setParent(this);
        taskSelection_->setDelegate(this);
        taskSelection_->update();

        CFTypeRef options = CFDictionaryGetValue(info, CFSTR("LaunchOptions"));
        const bool hasAction = options && CFGetTypeID(options) == CFDictionaryGetTypeID() &&
            CFDictionaryGetValue(static_cast<CFDictionaryRef>(options), KLDNotificationName(kKLDLaunchOptionActionKey));
        // An action in the launch options keeps this code from opening anything. Otherwise a
        // single task opens directly and several open the list. Hidden and advanced tasks count
        // too, so one visible and one hidden task give the list.
        if (!hasAction) {
            const auto& tasks = taskSelection_->tasks();
            if (tasks.size() == 1)
                performSelectTask(tasks.front());
            else if (tasks.size() > 1)
                performShowAllTasks(nullptr);
        }
    } else {
        replaceController(monitorController_.get(), nullptr, monitorHolder_);
        hideMonitorHolderIfNeeded();
        const bool hasDevice = info && CFDictionaryGetValue(info, KLDNotificationName(kKLDDeviceUserInfoKey));
        message_->setStatusText(
            KLDLocalized(hasDevice ? "DeviceNotAvailableMessageString" : "DeviceNotSelectedMessageString"));
        // The message takes the holder before the list is dropped, so that the slot no longer
        // names the list.
        replaceController(taskHolderController_.get(), message_.get(), taskHolder_);
        taskSelection_.reset();
    }
    setSearchTexts(QString());
    updateKeyViewLoop();
}

void KLDTasksHostController::selectTask(CFDictionaryRef info)
{
    if (!taskSelection_)
        return;
    std::string name;
    std::shared_ptr<objc::Invocation> invocation;
    // A PluginName in the notification wins; otherwise the window's launch actions supply the
    // name, and just they bring an invocation.
    CFTypeRef plugin = info ? CFDictionaryGetValue(info, CFSTR("PluginName")) : nullptr;
    if (plugin && CFGetTypeID(plugin) == CFStringGetTypeID()) {
        name = appkit::ToQString(static_cast<CFStringRef>(plugin)).toStdString();
    } else if (KLDUtilityWindowController* window = windowController();
               window && window->launchActions().selectedTask()) {
        name = window->launchActions().selectedTask()->pluginName;
        invocation = window->launchActions().selectedTask()->invocation;
    }
    KLDTaskViewController* task = taskSelection_->taskViewControllerForTaskWithBundleName(name);
    if (!task)
        return;
    // The task is installed before the invocation is sent, so it acts with its view and window
    // controller in place.
    performSelectTask(task);
    if (invocation)
        performInvocation(*invocation, task);
}

bool KLDTasksHostController::performInvocation(objc::Invocation& invocation, KLDTaskViewController* target)
{
    return target->performInvocation(invocation);
}

void KLDTasksHostController::unhideTask(CFDictionaryRef info)
{
    CFTypeRef sequence = info ? CFDictionaryGetValue(info, CFSTR("UnhideSequence")) : nullptr;
    if (!taskSelection_ || !sequence || CFGetTypeID(sequence) != CFStringGetTypeID())
        return;
    // The rebuild may have changed the list's size, and installing the view again reports it to
    // the parent. A list that is off screen is reported when it is next shown.
    if (taskSelection_->unhideTaskWithSequence(appkit::ToQString(static_cast<CFStringRef>(sequence))) &&
        taskHolderController_.get() == taskSelection_.get())
        installControllerView(taskSelection_->view(), taskHolder_);
}

void KLDTasksHostController::performSelectTask(KLDTaskViewController* task)
{
    // With the host as parent, the task finds the window through it and keeps this link when the
    // list is destroyed. The view is loaded before willInstall, and the new task's willInstall
    // runs before the old controller's willUninstall.
    task->setParent(this);
    task->view();
    task->willInstall();
    replaceController(taskHolderController_.get(), task, taskHolder_);
    updateKeyViewLoop();
    updateSelectedTaskInViewMenu();
}

void KLDTasksHostController::performShowAllTasks(objc::Object*)
{
    if (!taskSelection_)
        return;
    replaceController(taskHolderController_.get(), taskSelection_.get(), taskHolder_);
    updateKeyViewLoop();
    updateSelectedTaskInViewMenu();
}

void KLDTasksHostController::showAllTasks()
{
    // A direct call of performShowAllTasks would replace the content without asking the shown task
    // about unsaved changes.
    performPostponedAction(objc::sel_registerName("performShowAllTasks:"), nullptr, nullptr);
}

void KLDTasksHostController::performTaskSelectionByMenuItem(objc::Object* task)
{
    if (auto* wrapper = dynamic_cast<KLDTaskViewController*>(task))
        performSelectTask(wrapper);
}

void KLDTasksHostController::selectTaskByMenuItem(QAction* item)
{
    // The menu item must hold a KLDTaskViewController pointer stored as void*. A pointer to one of
    // its base classes could have another address, which this cast would not correct.
    auto* task = static_cast<KLDTaskViewController*>(item->data().value<void*>());
    performPostponedAction(objc::sel_registerName("performTaskSelectionByMenuItem:"), task, nullptr);
}

void KLDTasksHostController::toggleAdvancedMode()
{
    auto* shown = dynamic_cast<KLDTaskViewController*>(taskHolderController_.get());
    // An advanced task has no place in the list once the mode is off, so leaving it is postponed
    // and ends in the list. In other cases the mode changes at once, and a list on screen is
    // installed again to report its new size.
    if (shown && shown->taskController()->isAdvanced()) {
        performPostponedAction(objc::sel_registerName("performAdvancedModeToggle:"), &ShowAllTasks(), nullptr);
        return;
    }
    performAdvancedModeToggle(nullptr);
    if (taskSelection_ && taskHolderController_.get() == taskSelection_.get())
        installControllerView(taskSelection_->view(), taskHolder_);
}

void KLDTasksHostController::performAdvancedModeToggle(objc::Object* showAll)
{
    if (!taskSelection_)
        return;
    taskSelection_->setAdvancedMode(!taskSelection_->advancedMode());
    setSearchTexts(QString());
    if (showAll == &ShowAllTasks())
        performShowAllTasks(nullptr);
}

void KLDTasksHostController::taskSelectionViewControllerDidSelectTask(KLDTaskSelectionViewController*,
                                                                      KLDTaskViewController* task)
{
    performSelectTask(task);
}

std::optional<appkit::Size>
KLDTasksHostController::maxAllowedViewSizeForTaskSelectionViewController(KLDTaskSelectionViewController*)
{
    // With a visible screen height of 1040, a window frame 30 higher than its content and a pane
    // of 44, the list may be 966 high. The pane's height is taken off even while it is hidden.
    const appkit::Rect screen = appkit::MainScreenVisibleFrame();
    double height = screen.size.height;
    if (QWidget* w = window(); w && w->isWindow())
        height -= std::max(0, w->frameGeometry().height() - w->geometry().height());
    return appkit::Size{screen.size.width, height - monitorHeight()};
}

appkit::Size KLDTasksHostController::wantedViewSize()
{
    const double m = monitorShown_ ? monitorHeight() : 0;
    KLDBaseViewController* shown = taskHolderController_.get();
    if (taskSelection_ && shown == taskSelection_.get()) {
        QWidget* list = taskSelection_->view();
        // The list starts from the holder's size; adjustViewSize then widens it to its minimum if
        // needed and sets the height from the grid, so the size is read after that.
        list->setGeometry(taskHolder_->rect());
        taskSelection_->adjustViewSize();
        return {static_cast<double>(list->width()), list->height() + m};
    }
    if (!shown || shown == message_.get()) {
        appkit::Size size = KLDBaseViewController::wantedViewSize();
        size.width = std::max(size.width, kMessageWidth);
        return size;
    }
    // While a task is shown, a list that had grown wider is brought back to kMessageWidth, so that
    // it does not return with its old width.
    if (taskSelection_ && taskSelection_->view()->width() > kMessageWidth) {
        taskSelection_->view()->resize(static_cast<int>(kMessageWidth), taskSelection_->view()->height());
        taskSelection_->adjustViewSize();
    }
    QWidget* task = shown->view();
    const double width = std::max(
        {kMinimumTaskWidth, static_cast<double>(task->width()), static_cast<double>(task->sizeHint().width())});
    return {width, task->height() + m};
}

int KLDTasksHostController::shouldAllowChangesFor(const void* asker, CFTypeRef parameters)
{
    // The asker is skipped on both sides, or parent and child would ask each other without end. A
    // question from the parent thus goes down to the content, and one from the content goes up to
    // the parent, whose nonzero answer is final. The monitor pane is not asked.
    if (parent() && parent() != asker) {
        if (int answer = parent()->shouldAllowChangesFor(this, parameters))
            return answer;
    }
    if (taskHolderController_ && taskHolderController_.get() != asker)
        return taskHolderController_->shouldAllowChangesFor(this, parameters);
    return kKLDAllowChanges;
}

}  // namespace kld::utility
