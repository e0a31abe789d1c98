#include "UtilityClassicWindow/KLDUtilityWindowController.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSize>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <CoreFoundation/CFNotificationCenter.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include "AppKit/DelayedPerform.h"
#include "AppKit/Geometry.h"
#include "AppKit/Menu.h"
#include "AppKit/NSAlert.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/NSWindow.h"
#include "AppKit/Sheet.h"
#include "CFOwner.h"
#include "KLDCommonLib/KLDConstants.h"
#include "UtilityClassicWindow/KLDStatusAlertWindowController.h"
#include "UtilityClassicWindow/KLDTexturedButton.h"

namespace kldclassic {

namespace {

using appkit::MakeRect;

// The window as laid out for the least task view (455 x 350), y upwards.
constexpr double kWindowWidth = 697, kWindowHeight = 432;
const appkit::Rect kListContainerFrame = MakeRect(16, 56, 204, 354);
const appkit::Rect kListFrame = MakeRect(2, 2, 200, 350);
const appkit::Rect kTaskContainerFrame = MakeRect(229, 56, 459, 354);
const appkit::Rect kApplyFrame = MakeRect(588, 14, 100, 32);
const appkit::Rect kSelectorFrame = MakeRect(16, 14, 32, 32);
const appkit::Rect kMonitorFrame = MakeRect(56, 2, 520, 50);

const void* DictionaryValue(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type)
{
    const void* value = dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

bool BoolDefault(appkit::NSUserDefaults& defaults, CFStringRef key)
{
    const __CFOwner<CFPropertyListRef> value(defaults.copyObjectForKey(key));
    if (!value.get())
        return false;
    if (CFGetTypeID(value.get()) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get()));
    int number = 0;
    return CFGetTypeID(value.get()) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberIntType, &number) && number != 0;
}

std::optional<QString> StringDefault(appkit::NSUserDefaults& defaults, CFStringRef key)
{
    const __CFOwner<CFPropertyListRef> value(defaults.copyObjectForKey(key));
    if (!value.get() || CFGetTypeID(value.get()) != CFStringGetTypeID())
        return std::nullopt;
    return appkit::ToQString(static_cast<CFStringRef>(value.get()));
}

__CFOwner<CFStringRef> CFName(std::string_view name)
{
    return __CFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                                          static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8,
                                                          false));
}

void CriticalTaskWillStart(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDUtilityWindowController*>(observer)->criticalTaskWillStart();
}

void CriticalTaskDidFinish(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDUtilityWindowController*>(observer)->criticalTaskDidFinish();
}

}  // namespace

// The list's selection: group rows never, task rows only when the change
// guard allows (the window's own selections pass).
class KLDUtilityWindowController::SelectionModel final : public QItemSelectionModel {
public:
    SelectionModel(QAbstractItemModel* model, KLDUtilityWindowController& owner)
        : QItemSelectionModel(model), owner_(owner)
    {
    }
    void select(const QModelIndex& index, SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (!owner_.programmaticSelection_ && (command & (Select | Toggle))) {
            const QModelIndexList indexes = selection.indexes();
            if (indexes.isEmpty())
                return;
            auto* node = static_cast<KLDTaskTreeNode*>(appkit::OutlineModel::itemAt(indexes.first()));
            if (!node || node->kind() != KLDTaskTreeNode::Kind::task || !owner_.shouldSelectTaskTreeNode(node))
                return;
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    KLDUtilityWindowController& owner_;
};

KLDUtilityWindowController::KLDUtilityWindowController(KLDUtilityWindowHost& host, KLDTaskLoader loader,
                                                       appkit::NSUserDefaults& defaults)
    : host_(host),
      loader_(std::move(loader)),
      defaults_(defaults),
      tree_([](const QString& key) { return appkit::LocalizedString(key); },
            appkit::BundleImage(QStringLiteral("plugin_icon.icns")))
{
    buildWindow();
    // A task that talks to the printer itself announces it, whatever object it names.
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    CFNotificationCenterAddObserver(center, this, CriticalTaskWillStart,
                                    CFName(kKLDCriticalTaskWillStartNotification).get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, CriticalTaskDidFinish,
                                    CFName(kKLDCriticalTaskDidFinishNotification).get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDUtilityWindowController::~KLDUtilityWindowController()
{
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    appkit::CancelPreviousPerformRequests(this);
    stopMonitor();
    monitor_.reset();
    alert_.reset();
    if (window_) {
        window_->removeEventFilter(this);
        // The task views are the tasks' own (and go with them, unwatched).
        currentTask_ = nullptr;
        for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            view->removeEventFilter(this);
            view->setParent(nullptr);
        }
        list_->setModel(nullptr);
        delete window_.data();
    }
}

QAbstractButton* KLDUtilityWindowController::applyButton() const
{
    return applyButton_;
}

QString KLDUtilityWindowController::localizedText(const char* key) const
{
    return appkit::LocalizedString(QString::fromLatin1(key));
}

void KLDUtilityWindowController::buildWindow()
{
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("Utility"));
    window_->resize(static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight));
    window_->installEventFilter(this);

    listContainer_ = new QWidget(window_);
    list_ = new QTreeView(listContainer_);
    list_->setObjectName(QStringLiteral("AvailableSettings"));
    list_->setIndentation(5);
    // A row's icon is drawn at the row's height.
    list_->setIconSize(QSize(16, 16));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderHidden(false);
    model_ = new appkit::OutlineModel(this, {{QStringLiteral("AvailableSettings")}, {QString()}}, list_);
    list_->setModel(model_);
    selection_ = new SelectionModel(model_, *this);
    list_->setSelectionModel(selection_);
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    connect(list_, &QTreeView::expanded, this, [this] {
        if (!selection_->hasSelection() && currentTask_)
            selectNode(tree_.nodeForTask(currentTask_));
    });

    taskContainer_ = new QWidget(window_);
    taskContainer_->setObjectName(QStringLiteral("TaskViewContainer"));

    applyButton_ = new KLDTexturedButton(localizedText("ApplyButtonTitle"), window_);
    QMap<QString, QString> roles;
    for (const char* role : {"PushButtonCenter", "PushButtonCenterPressed", "PushButtonLeft", "PushButtonLeftPressed",
                             "PushButtonRight", "PushButtonRightPressed"})
        roles.insert(QString::fromLatin1(role), QString::fromLatin1(role));
    applyButton_->setStyleCode(KLDTexturedButton::kStylePush, roles);
    applyButton_->setEnabled(false);

    auto* selector = new QToolButton(window_);
    const QString selectorName = appkit::LocalizedString(QStringLiteral("QV Printer Selector"));
    selector->setToolTip(selectorName);
    selector->setIcon(QIcon(QPixmap::fromImage(appkit::BundleImage(QStringLiteral("Tolvast")))));
    connect(selector, &QToolButton::clicked, this, [this] { host_.runTolvast(); });
    selectorButton_ = selector;

    monitorPane_ = new QWidget(window_);
    auto* lines = new QVBoxLayout(monitorPane_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The four lines fit the pane's height: their font is made smaller
    // until they do.
    QFont font = monitorPane_->font();
    while (4 * QFontMetrics(font).height() > kMonitorFrame.size.height && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (Field field : {Field::name, Field::model, Field::status, Field::supplies}) {
        auto* line = new QLabel(monitorPane_);
        line->setFont(font);
        lines->addWidget(line);
        monitorLines_[field] = line;
    }
    lines->addStretch(1);

    appkit::SetFrame(listContainer_, kListContainerFrame);
    appkit::SetFrame(list_, kListFrame);
    appkit::SetFrame(taskContainer_, kTaskContainerFrame);
    appkit::SetFrame(applyButton_, kApplyFrame);
    appkit::SetFrame(selectorButton_, kSelectorFrame);
    appkit::SetFrame(monitorPane_, kMonitorFrame);

    appkit::SetFrameAutosaveName(window_, QStringLiteral("UtilityWindow"), &defaults_);
    // The localized name when the bundle has one, else its Info.plist's.
    const QString title = appkit::LocalizedString(QStringLiteral("CFBundleName"), QStringLiteral("InfoPlist"));
    window_->setWindowTitle(title != QStringLiteral("CFBundleName") ? title : appkit::ApplicationName());
}

QLabel* KLDUtilityWindowController::monitorLine(Field field) const
{
    return monitorLines_.at(field);
}

// The list.

int KLDUtilityWindowController::numberOfChildren(void* item) const
{
    const KLDTaskTreeNode* node = item ? static_cast<KLDTaskTreeNode*>(item) : tree_.rootNode();
    return node ? static_cast<int>(node->subitems().size()) : 0;
}

void* KLDUtilityWindowController::child(int index, void* item) const
{
    const KLDTaskTreeNode* node = item ? static_cast<KLDTaskTreeNode*>(item) : tree_.rootNode();
    if (!node || index < 0 || static_cast<size_t>(index) >= node->subitems().size())
        return nullptr;
    return node->subitems()[static_cast<size_t>(index)].get();
}

bool KLDUtilityWindowController::isItemExpandable(void* item) const
{
    return numberOfChildren(item) > 0;
}

QVariant KLDUtilityWindowController::objectValue(const QString&, void* item, int role) const
{
    const auto* node = static_cast<KLDTaskTreeNode*>(item);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return node->title();
    if (role == Qt::DecorationRole && !node->icon().isNull())
        return QIcon(QPixmap::fromImage(node->icon()));  // drawn at the list's icon size
    if (role == Qt::FontRole && node->kind() == KLDTaskTreeNode::Kind::group) {
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }
    return {};
}

void KLDUtilityWindowController::buildTaskList()
{
    programmaticSelection_ = true;
    selection_->clear();
    tree_.removeAllTasks();
    const bool advanced = BoolDefault(defaults_, CFSTR("AdvancedMode"));
    for (const auto& task : tasks_) {
        if (task->isAdvanced() && !advanced)
            continue;
        if (std::find(hiddenTasks_.begin(), hiddenTasks_.end(), task.get()) != hiddenTasks_.end())
            continue;
        tree_.addTask(task.get());
    }
    model_->reloadData();
    list_->expandAll();
    list_->resizeColumnToContents(0);
    programmaticSelection_ = false;
}

void KLDUtilityWindowController::emptyViewMenu()
{
    if (viewMenu_)
        viewMenu_->clear();
    menuItems_.clear();
}

void KLDUtilityWindowController::fillViewMenu()
{
    emptyViewMenu();
    if (!viewMenu_)
        return;
    std::vector<KLDTask*> sorted;
    for (const auto& task : tasks_)
        sorted.push_back(task.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KLDTask* a, const KLDTask* b) { return a->taskName() < b->taskName(); });
    for (KLDTask* task : sorted) {
        KLDTaskTreeNode* node = tree_.nodeForTask(task);
        if (!node)
            continue;
        QString title = task->taskName();
        ReplaceOccurrences(title, QStringLiteral("-\n"), QString());
        ReplaceOccurrences(title, QStringLiteral("\n"), QString());
        QAction* item = appkit::AddMenuItem(viewMenu_, title, [this, task] {
            KLDTaskTreeNode* chosen = tree_.nodeForTask(task);
            if (chosen && shouldSelectTaskTreeNode(chosen))
                selectNode(chosen);
        });
        item->setCheckable(true);
        menuItems_[task] = item;
    }
    appkit::SetMenuValidator(viewMenu_, [this](QAction* item) {
        const bool taskItem = std::any_of(menuItems_.begin(), menuItems_.end(),
                                          [item](const auto& entry) { return entry.second == item; });
        return !taskItem ||
            (window_ && !appkit::AttachedSheet(window_) && (window_->isVisible() || window_->isMinimized()));
    });
}

void KLDUtilityWindowController::reloadUserInterface()
{
    KLDTask* previous = currentTask_;
    buildTaskList();
    fillViewMenu();
    KLDTaskTreeNode* node = previous ? tree_.nodeForTask(previous) : nullptr;
    if (!node) {
        if (currentTask_)
            deselectTask(currentTask_);
        node = tree_.firstTaskNode();
    }
    if (!node || !selectNode(node))
        host_.runTolvast();
}

// Showing a printer.

void KLDUtilityWindowController::reset()
{
    if (currentTask_)
        deselectTask(currentTask_);
    stopMonitor();
    alert_.reset();
    monitor_.reset();
    statusBeforePause_.reset();
    transport_.reset();
    emptyViewMenu();
    programmaticSelection_ = true;
    selection_->clear();
    tree_.removeAllTasks();
    model_->reloadData();
    programmaticSelection_ = false;
    hiddenTasks_.clear();
    tasks_.clear();
    for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        view->setParent(nullptr);
    for (auto& [field, line] : monitorLines_) {
        line->clear();
        line->setToolTip({});
        line->show();
    }
    monitorTexts_.clear();
}

void KLDUtilityWindowController::selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef description)
{
    reset();
    transport_ = std::move(transport);
    if (!transport_)
        return;
    transport_->setConnectionSettings(static_cast<CFDictionaryRef>(
        DictionaryValue(description, CFSTR("DeviceConnectionSettings"), CFDictionaryGetTypeID())));
    const auto* plugins = static_cast<CFArrayRef>(DictionaryValue(description, CFSTR("Plugins"), CFArrayGetTypeID()));
    const CFIndex count = plugins ? CFArrayGetCount(plugins) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const void* entry = CFArrayGetValueAtIndex(plugins, i);
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        const auto* taskDescription = static_cast<CFDictionaryRef>(entry);
        const auto* name =
            static_cast<CFStringRef>(DictionaryValue(taskDescription, CFSTR("Name"), CFStringGetTypeID()));
        if (!name || !loader_)
            continue;
        std::unique_ptr<KLDTask> task = loader_(appkit::ToQString(name), transport_.get());
        if (!task || !task->checkApplicability(taskDescription))
            continue;
        if (task->isHidden())
            hiddenTasks_.push_back(task.get());
        tasks_.push_back(std::move(task));
    }
    buildTaskList();

    const auto* monitorConfig =
        static_cast<CFDictionaryRef>(DictionaryValue(description, CFSTR("Monitor"), CFDictionaryGetTypeID()));
    if (monitorConfig) {
        monitor_ = std::make_unique<KLDMonitor>(monitorConfig, transport_.get(), *this);
        alert_ = std::make_unique<KLDStatusAlertWindowController>(
            [this] { return monitor_ ? monitor_->criticalErrors() : std::vector<int>{}; }, monitorConfig,
            [](const QString& key) {
                const QString text = appkit::LocalizedString(key, QStringLiteral("Localizable"));
                return text == key ? QString() : text;
            });
        // The explanation goes on with the supply lines, which name the
        // cartridge.
        alert_->setDetails([this] { return monitorTexts_[Field::supplies]; });
        startMonitor();
    }
    list_->expandAll();
    fillViewMenu();
    if (!selectTaskWithBundleName(StringDefault(defaults_, CFSTR("lastTask"))))
        host_.runTolvast();
}

// Selecting tasks.

bool KLDUtilityWindowController::selectTaskWithBundleName(const std::optional<QString>& name, const QString& selector,
                                                          CFArrayRef arguments)
{
    KLDTaskTreeNode* node = name ? tree_.nodeForTaskWithBundleName(*name) : nullptr;
    if (!node)
        node = tree_.firstTaskNode();
    if (!node || !selectNode(node))
        return false;
    if (!selector.isEmpty() && currentTask_)
        currentTask_->perform(selector, arguments);
    return true;
}

bool KLDUtilityWindowController::selectNode(KLDTaskTreeNode* node)
{
    if (!node)
        return false;
    QModelIndex index = model_->indexOfItem(node);
    if (!index.isValid() || !list_->isExpanded(index.parent())) {
        KLDTaskTreeNode* owner = tree_.ownerForNode(node);
        if (!owner)
            return false;
        const QModelIndex ownerIndex = model_->indexOfItem(owner);
        if (ownerIndex.isValid())
            list_->expand(ownerIndex);
        index = model_->indexOfItem(node);
        if (!index.isValid())
            return false;
    }
    programmaticSelection_ = true;
    selection_->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    programmaticSelection_ = false;
    list_->scrollTo(index);
    return true;
}

void KLDUtilityWindowController::selectionDidChange()
{
    const QModelIndexList rows = selection_->selectedRows();
    if (rows.isEmpty())
        return;
    const auto* node = static_cast<KLDTaskTreeNode*>(appkit::OutlineModel::itemAt(rows.first()));
    KLDTask* task = node ? node->representedTask() : nullptr;
    if (!task)
        return;
    if (task != currentTask_) {
        if (currentTask_)
            deselectTask(currentTask_);
        selectTask(task);
    } else {
        setMenuState(task, true);
    }
}

void KLDUtilityWindowController::setMenuState(KLDTask* task, bool on)
{
    const auto item = menuItems_.find(task);
    if (item != menuItems_.end())
        item->second->setChecked(on);
}

void KLDUtilityWindowController::deselectTask(KLDTask* task)
{
    setMenuState(task, false);
    task->taskWillResignActive();
    if (QWidget* sheet = appkit::AttachedSheet(window_))
        appkit::EndSheet(sheet, -2);
    if (QWidget* view = task->taskView())
        view->removeEventFilter(this);
    for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        view->setParent(nullptr);
    currentTask_ = nullptr;
    applyButton_->disconnect();
    applyButton_->setEnabled(false);
    applyButton_->setText(localizedText("ApplyButtonTitle"));
}

void KLDUtilityWindowController::selectTask(KLDTask* task)
{
    QWidget* view = task->taskView();
    if (!view)
        return;
    task->taskWillBecameActive(applyButton_);
    fitWindowToTaskViewSize(view->width(), view->height());
    for (QWidget* old : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        old->setParent(nullptr);
    view->setParent(taskContainer_);
    if (!qobject_cast<QLineEdit*>(view))
        view->move(2, taskContainer_->height() - 2 - view->height());
    view->show();
    view->installEventFilter(this);
    currentTask_ = task;
    task->taskDidBecameActive();
    QWidget* first = task->firstKeyView();
    QWidget* last = task->lastKeyView();
    if (first && last) {
        QWidget::setTabOrder(list_, first);
        QWidget::setTabOrder(last, applyButton_);
    } else {
        QWidget::setTabOrder(list_, applyButton_);
    }
    QWidget::setTabOrder(applyButton_, selectorButton_);
    list_->setFocus();
    setMenuState(task, true);
}

// Fitting the window.

void KLDUtilityWindowController::setMenuBar(QMenuBar* bar)
{
    if (!bar || menuBar_)
        return;
    const int height = bar->sizeHint().height();
    // The views move down under the bar; the window grows by its height.
    for (QWidget* view : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!view->isWindow())
            view->move(view->x(), view->y() + height);
    bar->setParent(window_);
    window_->resize(window_->width(), window_->height() + height);
    bar->setGeometry(0, 0, window_->width(), height);
    bar->show();
    menuBar_ = bar;
}

void KLDUtilityWindowController::fitWindowToTaskViewSize(double w, double h)
{
    const double bar = menuBar_ ? menuBar_->height() : 0;
    double windowWidth = w + kExtraWidth, windowHeight = h + kExtraHeight + bar;
    if (w < kMinTaskWidth) {
        w = kMinTaskWidth;
        windowWidth = kWindowWidth;
    }
    if (h < kMinTaskHeight) {
        h = kMinTaskHeight;
        windowHeight = kWindowHeight + bar;
    }
    const appkit::Rect frame = appkit::Frame(window_);
    if (frame.size.width == windowWidth && frame.size.height == windowHeight)
        return;
    QWidget* focus = QApplication::focusWidget();

    // Frames are kept from the window's bottom: every view keeps its
    // distance from it while the window grows or shrinks at the bottom.
    std::vector<std::pair<QWidget*, appkit::Rect>> frames;
    for (QWidget* view : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!view->isWindow() && view != menuBar_)
            frames.emplace_back(view, appkit::Frame(view));
    appkit::Rect listFrame = appkit::Frame(list_);

    appkit::SetFrame(
        window_,
        MakeRect(frame.origin.x, frame.origin.y - (windowHeight - frame.size.height), windowWidth, windowHeight));
    for (auto& [view, viewFrame] : frames) {
        if (view == applyButton_) {
            viewFrame.origin.x = w + 133;
        } else if (view == taskContainer_) {
            viewFrame.size = {w + 4, h + 4};
        } else if (view == listContainer_) {
            viewFrame.size.height = h + 4;
        }
        appkit::SetFrame(view, viewFrame);
    }
    listFrame.size.height = h;
    appkit::SetFrame(list_, listFrame);
    if (menuBar_)
        menuBar_->setGeometry(0, 0, window_->width(), menuBar_->height());
    if (focus && focus->window() == window_)
        focus->setFocus();
    window_->update();
}

bool KLDUtilityWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (currentTask_ && watched == currentTask_->taskView() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        fitWindowToTaskViewSize(size.width(), size.height());
    } else if (watched == window_.data()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keyDown(key->text(), key->modifiers(), key->timestamp() / 1000.0);
        } else if (event->type() == QEvent::KeyRelease) {
            flagsChanged(static_cast<QKeyEvent*>(event)->modifiers());
        } else if (event->type() == QEvent::Close) {
            if (!windowShouldClose()) {
                event->ignore();
                return true;
            }
            host_.utilityWindowWillClose();
            reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Hidden tasks.

namespace {

bool OnlyOption(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::AltModifier;
}

}  // namespace

void KLDUtilityWindowController::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if (!OnlyOption(modifiers))
        unhideSequence_.reset();
}

void KLDUtilityWindowController::keyDown(const QString& characters, Qt::KeyboardModifiers modifiers, double timestamp)
{
    if (hiddenTasks_.empty())
        return;
    if (!OnlyOption(modifiers)) {
        unhideSequence_.reset();
        return;
    }
    if (!unhideSequence_ || timestamp - unhideSequenceBegin_ >= 3.0) {
        unhideSequence_ = QString();
        unhideSequenceBegin_ = timestamp;
    }
    unhideSequence_->append(characters);
    KLDTask* first = nullptr;
    for (auto it = hiddenTasks_.begin(); it != hiddenTasks_.end();) {
        if ((*it)->isUnhideKeySequence(*unhideSequence_)) {
            if (!first)
                first = *it;
            it = hiddenTasks_.erase(it);
        } else {
            ++it;
        }
    }
    if (!first)
        return;
    reloadUserInterface();
    unhideSequence_.reset();
    KLDTaskTreeNode* node = tree_.nodeForTask(first);
    if (node && shouldSelectTaskTreeNode(node))
        selectNode(node);
}

// The change guard.

void KLDUtilityWindowController::saveLastTask()
{
    if (!currentTask_)
        return;
    const __CFOwner<CFStringRef> name(appkit::CreateCFString(currentTask_->bundleName()));
    defaults_.setObject(name.get(), CFSTR("lastTask"));
}

bool KLDUtilityWindowController::shouldSelectTaskTreeNode(KLDTaskTreeNode* node)
{
    if (!node || !node->representedTask())
        return false;
    if (!currentTask_ || node->representedTask() == currentTask_ || !currentTask_->isChanged())
        return true;
    if (checkChangesAlertShowed_)
        return false;
    return runGuard(Guard::taskSelection, node);
}

bool KLDUtilityWindowController::printerShouldChange()
{
    if (window_ && appkit::AttachedSheet(window_)) {
        appkit::PerformAfterDelay(this, "cancelPrinterSelection", 0,
                                  [this] { host_.replyToPrinterShouldChange(false); });
        return false;
    }
    if (!currentTask_ || !currentTask_->isChanged()) {
        saveLastTask();
        return true;
    }
    return runGuard(Guard::printerChange, nullptr);
}

bool KLDUtilityWindowController::advancedModeShouldChange()
{
    if (BoolDefault(defaults_, CFSTR("AdvancedMode")) || !currentTask_ || !currentTask_->isAdvanced() ||
        !currentTask_->isChanged())
        return true;
    return runGuard(Guard::advancedMode, nullptr);
}

bool KLDUtilityWindowController::windowShouldClose()
{
    if (!currentTask_ || !currentTask_->isChanged()) {
        saveLastTask();
        return true;
    }
    return runGuard(Guard::windowClose, nullptr);
}

bool KLDUtilityWindowController::runGuard(Guard guard, KLDTaskTreeNode* node)
{
    if (guard == Guard::printerChange || guard == Guard::windowClose)
        stopMonitor();
    if (currentTask_->isBusy())
        return false;
    if (guard == Guard::taskSelection)
        checkChangesAlertShowed_ = true;
    appkit::NSAlert alert(localizedText("kCheckChangesAlertTitleKey"), localizedText("kCheckChangesAlertMessageKey"),
                          localizedText("kCheckChangesAlertContinueButtonTitleKey"),
                          localizedText("kCheckChangesAlertCancelButtonTitleKey"));
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    QPointer<QObject> alive(this);
    alert.beginSheetModalForWindow(window_, [this, alive, guard, node](int code) {
        if (!alive)
            return;
        checkChangesAlertShowed_ = false;
        const bool proceed = code == appkit::NSAlertDefaultReturn;
        const bool cancel = code == appkit::NSAlertAlternateReturn;
        switch (guard) {
        case Guard::taskSelection:
            if (proceed)
                selectNode(node);
            break;
        case Guard::printerChange:
            if (proceed) {
                saveLastTask();
                host_.replyToPrinterShouldChange(true);
            } else if (cancel) {
                host_.replyToPrinterShouldChange(false);
                startMonitor();
            }
            break;
        case Guard::advancedMode:
            if (proceed || cancel)
                host_.replyToAdvancedModeShouldChange(proceed);
            break;
        case Guard::windowClose:
            if (proceed) {
                saveLastTask();
                window_->removeEventFilter(this);
                host_.utilityWindowWillClose();
                reset();
                window_->close();
                window_->installEventFilter(this);
            } else if (cancel) {
                startMonitor();
            }
            break;
        }
    });
    return false;
}

// The status monitor.

void KLDUtilityWindowController::startMonitor()
{
    if (monitor_)
        monitor_->start();
}

void KLDUtilityWindowController::stopMonitor()
{
    if (monitor_)
        monitor_->stop();
}

void KLDUtilityWindowController::criticalTaskWillStart()
{
    if (!monitor_)
        return;
    if (monitor_->isStarted() && !statusBeforePause_)
        statusBeforePause_ =
            ShownStatus{monitor_->shownStatusCodes(), monitor_->shownCartridges(), monitor_->shownPrintheads()};
    // Outside a poll the monitor holds no codes: what this shows is no
    // news for the tasks.
    pausingMonitor_ = true;
    monitor_->showStatus();
    pausingMonitor_ = false;
    stopMonitor();
}

void KLDUtilityWindowController::criticalTaskDidFinish()
{
    startMonitor();
}

void KLDUtilityWindowController::deviceStatusDidChange(bool device, bool cartridges, bool printheads)
{
    if (pausingMonitor_)
        return;
    // A monitor restarted after a critical task compares its first poll
    // with nothing: against what the tasks heard before, an unchanged
    // printer has not changed (a task that reads the printer on every
    // change would otherwise read it again and again).
    if (statusBeforePause_ && monitor_) {
        const ShownStatus before = std::move(*statusBeforePause_);
        statusBeforePause_.reset();
        device = monitor_->shownStatusCodes() != before.codes;
        cartridges = monitor_->shownCartridges() != before.cartridges;
        printheads = monitor_->shownPrintheads() != before.printheads;
        if (!device && !cartridges && !printheads)
            return;
    }
    const void* keys[] = {CFSTR("KLDDeviceStatusChanged"), CFSTR("KLDCartridgesStatusChanged"),
                          CFSTR("KLDPrintheadsStatusChanged")};
    const void* values[] = {device ? kCFBooleanTrue : kCFBooleanFalse, cartridges ? kCFBooleanTrue : kCFBooleanFalse,
                            printheads ? kCFBooleanTrue : kCFBooleanFalse};
    const __CFOwner<CFDictionaryRef> info(
        CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         CFName(kKLDDeviceStatusDidChangeNotification).get(), window_.data(),
                                         info.get(), true);
}

void KLDUtilityWindowController::setPrinterPublicName(const std::optional<std::string>& name)
{
    if (monitor_)
        monitor_->setPrinterPublicName(name);
}

void KLDUtilityWindowController::startTimer(double seconds, std::function<void()> poll)
{
    monitorTimer_.schedule(seconds, true, std::move(poll));
}

void KLDUtilityWindowController::stopTimer()
{
    monitorTimer_.invalidate();
}

void KLDUtilityWindowController::setText(Field field, const std::string& text)
{
    QLabel* line = monitorLines_.at(field);
    const QString whole = QString::fromStdString(text);
    monitorTexts_[field] = whole;
    // The printer's name once: a model line that only repeats it stays empty.
    if (field == Field::name || field == Field::model)
        monitorLines_.at(Field::model)
            ->setVisible(monitorTexts_[Field::model].compare(monitorTexts_[Field::name], Qt::CaseInsensitive) != 0);
    const QString firstLine = whole.section(QLatin1Char('\n'), 0, 0);
    if (field == Field::supplies && alert_ && alert_->isVisible() && !pausingMonitor_)
        alert_->refreshExplanation();  // the alert names the cartridges as the line does
    const int width = std::max(line->width(), 1);
    const QString shown = line->fontMetrics().elidedText(firstLine, Qt::ElideRight, width);
    line->setText(shown);
    line->setToolTip(shown == whole ? QString() : whole);
}

std::string KLDUtilityWindowController::localized(const std::string& key)
{
    return appkit::LocalizedString(QString::fromStdString(key), QStringLiteral("Localizable")).toStdString();
}

void KLDUtilityWindowController::deviceIsUnreachable()
{
    stopMonitor();
    appkit::PerformAfterDelay(this, "unavailability", 0, [this] { runUnavailabilityAlert(false); });
}

void KLDUtilityWindowController::runUnavailabilityAlert(bool reconnectFailed)
{
    for (;;) {
        appkit::NSAlert alert(localizedText(reconnectFailed ? "kDeviceReconnectUnavailabilityAlertTitleKey"
                                                            : "kDeviceUnavailabilityAlertTitleKey"),
                              localizedText("kDeviceUnavailabilityAlertMessageKey"),
                              localizedText("kDeviceUnavailabilityAlertReconnectButtonTitleKey"),
                              localizedText("kDeviceUnavailabilityAlertSelectOtherButtonTitleKey"));
        alert.setAlertStyle(appkit::NSCriticalAlertStyle);
        const int code = alert.runModal();
        if (code == appkit::NSAlertAlternateReturn) {
            host_.runTolvast();
            return;
        }
        if (code != appkit::NSAlertDefaultReturn)
            continue;
        if (transport_ && transport_->reconnect()) {
            startMonitor();
            return;
        }
        reconnectFailed = true;
    }
}

bool KLDUtilityWindowController::alertIsVisible()
{
    return alert_ && alert_->isVisible();
}

void KLDUtilityWindowController::showAlert()
{
    if (alert_) {
        alert_->setTitle(monitorTexts_[Field::name].section(QLatin1Char('\n'), 0, 0));
        alert_->show();
    }
}

void KLDUtilityWindowController::updateAlert()
{
    if (alert_) {
        alert_->setTitle(monitorTexts_[Field::name].section(QLatin1Char('\n'), 0, 0));
        alert_->update();
    }
}

void KLDUtilityWindowController::hideAlert()
{
    // A pause for a critical task shows no codes: no news for the alert,
    // which stays until the printer's errors end.
    if (alert_ && !pausingMonitor_)
        alert_->hide();
}

}  // namespace kldclassic
