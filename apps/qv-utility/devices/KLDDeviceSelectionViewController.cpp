/*
 * Runs the device list pane of a utility window and keeps its selected row in step with the device
 * the window shows. A click becomes the pending row, tempSelectedItem_, and is announced to the
 * window by a postponed notification. The window's answer turns it into the settled row,
 * selectedItem_, or brings the old one back. Changes made by the code itself run with the delegate
 * detached, so they do not look like clicks. loadView must run before didInstall, which attaches
 * the data source, the smart groups and the observers; willUninstall detaches them.
 */
#include "KLDDeviceSelectionViewController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceStatusImage.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "KLDDeviceDataSource.h"
#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDDeviceListAccessOf.h"
#include "KLDDeviceListApplication.h"
#include "KLDDeviceSelection.h"

namespace kld::utility {

namespace {

// A temporary owner lives to the end of the full expression, so it can be passed directly to a CF
// call. Anything that needs the string longer must retain or copy it.
TRVCFOwner<CFStringRef> ListCFString(std::string_view text)
{
    return TRVCFOwner<CFStringRef>(
        appkit::CreateCFString(QString::fromUtf8(text.data(), static_cast<int>(text.size()))));
}

// Gives an empty string for a null dictionary, a missing key and a value that is no string, so
// callers need only test for empty.
std::string ListStringValue(CFDictionaryRef dictionary, CFStringRef key)
{
    const void* value = dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
    return value && CFGetTypeID(value) == CFStringGetTypeID()
        ? appkit::ToQString(static_cast<CFStringRef>(value)).toStdString()
        : std::string();
}

// startObserving registers `this` with exactly this class. The cast back must name the same class,
// because a pointer to one of its bases could hold another address.
KLDDeviceSelectionViewController* ListController(void* observer)
{
    return static_cast<KLDDeviceSelectionViewController*>(observer);
}

void DidAdd(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    ListController(observer)->deviceDataSourceDidAddDevice(userInfo);
}

void DidRemove(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    ListController(observer)->deviceDataSourceDidRemoveDevice();
}

void ListDidChange(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    ListController(observer)->deviceDataSourceDeviceListDidChange();
}

void WindowDidSelect(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    ListController(observer)->utilityWindowControllerDidSelectDevice(userInfo);
}

void WindowFailedToSelect(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    ListController(observer)->utilityWindowControllerFailedToSelectDevice();
}

}  // namespace

KLDDeviceSelectionViewController::KLDDeviceSelectionViewController() = default;

KLDDeviceSelectionViewController::~KLDDeviceSelectionViewController()
{
    *alive_ = false;
    // Detaches the outline and the observers while every member still exists. The notification
    // center does not retain its observers, so a registration left behind would point to a
    // destroyed controller.
    willUninstall();
    contextMenu_.reset();
    actionMenu_.reset();
    discoveryWindow_.reset();
    manualAddWindow_.reset();
    representation_.reset();
}

QWidget* KLDDeviceSelectionViewController::loadView()
{
    auto* pane = new QWidget;
    // Without a registered application the outline gets no user defaults.
    representation_ = std::make_unique<KLDOutlineRepresentationController>(
        KLDDeviceListApplication::shared() ? KLDDeviceListApplication::shared()->userDefaults() : nullptr);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* outline = representation_->representationView();
    layout->addWidget(outline, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    addButton_ = new QToolButton(pane);
    addButton_->setText(QStringLiteral("+"));
    removeButton_ = new QToolButton(pane);
    removeButton_->setText(QStringLiteral("\u2212"));
    // The action pull-down: the Devices menu's items and the sort order.
    actionButton_ = new QToolButton(pane);
    actionButton_->setText(QStringLiteral("\u2699"));
    actionButton_->setPopupMode(QToolButton::InstantPopup);
    actionButton_->setMenu(contextMenu());
    // The pane is the context object of both connections, so they end with it and a click cannot
    // reach the controller through a destroyed pane.
    QObject::connect(addButton_, &QToolButton::clicked, pane, [this] { addDevicesUsingDiscoveryWindow(); });
    QObject::connect(removeButton_, &QToolButton::clicked, pane, [this] { removeSelectedItem(); });
    bar->addWidget(addButton_);
    bar->addWidget(removeButton_);
    bar->addWidget(actionButton_);
    // The stretch takes up the spare width and keeps the three buttons together at the start of
    // the bar.
    bar->addStretch(1);
    layout->addLayout(bar);
    return pane;
}

QWidget* KLDDeviceSelectionViewController::firstKeyView()
{
    // Before loadView has made the representation, the controller's view stands in for the
    // outline.
    return representation_ ? representation_->representationView() : view();
}

QWidget* KLDDeviceSelectionViewController::lastKeyView()
{
    return actionButton_;
}

QWidget* KLDDeviceSelectionViewController::window() const
{
    // The controller's own view is asked first; the parent controller's view serves only as a
    // fallback, and the answer is null when neither can give a window.
    if (view() && view()->window())
        return view()->window();
    return parent() && parent()->view() ? parent()->view()->window() : nullptr;
}

// Installation.

void KLDDeviceSelectionViewController::didInstall()
{
    // Needs both the registered application and the representation made by loadView; when either
    // is missing nothing is attached or observed.
    application_ = KLDDeviceListApplication::shared();
    if (!application_ || !representation_)
        return;
    // Points into the application's device selection, which owns the list. The pointer is dropped
    // again in willUninstall.
    dataSource_ = application_->deviceSelection() ? &application_->deviceSelection()->dataSource() : nullptr;
    representation_->setDelegate(this);
    representation_->setDataSource(dataSource_);
    smartGroupsManager_ = application_->smartGroupsManager();
    // Brought up to date before the outline gets the manager, so the first groups shown match the
    // current devices.
    if (smartGroupsManager_)
        smartGroupsManager_->update();
    representation_->setSmartGroupsManager(smartGroupsManager_);
    // Added devices are revealed only if the active window is this list's own and shows no device
    // yet; a window that already has one is left as it is. The function uses this controller, so
    // willUninstall replaces it with an empty one.
    representation_->setRevealAddedDevices([this] {
        const void* active = application_ ? application_->activeUtilityWindowController() : nullptr;
        return active && active == utilityWindowController() && !application_->utilityWindowHasDevice(active);
    });
    // Comes before startObserving: choosing the default order can re-sort the list, and the list's
    // notifications about that need not come back here, as performSortBy refreshes the outline
    // itself.
    restoreSortByMode();
    startObserving();
    representation_->restoreRepresentationState();
    validateControls();
}

// Has to bear being called twice, since the destructor calls it again after a normal uninstall.
// stopObserving then returns early, and the remaining steps only clear what is already clear.
void KLDDeviceSelectionViewController::willUninstall()
{
    // Observers go first, so no notification arrives while the outline and the pointers are being
    // taken apart.
    stopObserving();
    if (representation_) {
        representation_->setDelegate(nullptr);
        representation_->setDataSource(nullptr);
        representation_->setSmartGroupsManager(nullptr);
        representation_->setRevealAddedDevices({});
    }
    discoveryWindow_.reset();
    manualAddWindow_.reset();
    dataSource_ = nullptr;
    smartGroupsManager_ = nullptr;
}

void KLDDeviceSelectionViewController::startObserving()
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    const auto behaviour = CFNotificationSuspensionBehaviorDeliverImmediately;
    // Registering with a null object would deliver these notifications from every sender, so
    // without a data source nothing is registered. With it, only changes of this list arrive.
    if (dataSource_) {
        CFNotificationCenterAddObserver(center, this, ListDidChange,
                                        ListCFString(kKLDDeviceDataSourceDeviceListDidChangeNotification), dataSource_,
                                        behaviour);
        CFNotificationCenterAddObserver(
            center, this, DidAdd, ListCFString(kKLDDeviceDataSourceDidAddDeviceNotification), dataSource_, behaviour);
        CFNotificationCenterAddObserver(center, this, DidRemove,
                                        ListCFString(kKLDDeviceDataSourceDidRemoveDeviceNotification), dataSource_,
                                        behaviour);
    }
    // The same rule holds for the window: only its own controller's answers are observed, and none
    // when there is no window controller. Other windows selecting devices do not touch this list.
    windowController_ = utilityWindowController();
    if (windowController_) {
        CFNotificationCenterAddObserver(center, this, WindowDidSelect,
                                        ListCFString(kKLDUtilityWindowControllerDidSelectDeviceNotification),
                                        windowController_, behaviour);
        CFNotificationCenterAddObserver(center, this, WindowFailedToSelect,
                                        ListCFString(kKLDUtilityWindowControllerFailedToSelectDeviceNotification),
                                        windowController_, behaviour);
    }
    observing_ = true;
}

void KLDDeviceSelectionViewController::stopObserving()
{
    if (!observing_)
        return;
    observing_ = false;
    // Removes all registrations of this controller at once, whatever objects they were made for,
    // so startObserving can grow without a change here.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
}

// Selection.

void KLDDeviceSelectionViewController::changeRepresentationQuietly(const std::function<void()>& change)
{
    if (!representation_)
        return;
    // With the delegate away, a selection change made here does not come back as
    // representationControllerDidSelectItem and announce a device nobody clicked. Calls may nest:
    // the inner one saves and restores null, and the outer one then puts the real delegate back.
    KLDRepresentationDelegate* delegate = representation_->delegate();
    representation_->setDelegate(nullptr);
    change();
    representation_->setDelegate(delegate);
    // The delegate was not told of the change, so the buttons and menu items are refreshed here.
    validateControls();
}

void KLDDeviceSelectionViewController::selectItem(const KLDDeviceListItemRef& item)
{
    changeRepresentationQuietly([&] { representation_->selectItem(item); });
}

void KLDDeviceSelectionViewController::updateItem(const KLDDeviceListItemRef& item)
{
    // A null item stands for the whole outline; any other item refreshes just that item.
    changeRepresentationQuietly([&] {
        if (item)
            representation_->updateItem(item);
        else
            representation_->updateAllItems();
    });
}

void KLDDeviceSelectionViewController::restoreSelectedItem()
{
    // Goes back to the last settled row and forgets the pending one. If no row was settled, this
    // selects a null item.
    selectItem(selectedItem_);
    tempSelectedItem_.reset();
}

void KLDDeviceSelectionViewController::clearSelection()
{
    // Forgets the settled row as well, so a later restoreSelectedItem cannot bring it back.
    selectedItem_.reset();
    selectItem(nullptr);
    tempSelectedItem_.reset();
}

std::optional<KLDDeviceInfo>
KLDDeviceSelectionViewController::dataSourceDeviceForDevice(const KLDDeviceInfo& device) const
{
    // Finds the list's own record of a device described from outside, such as in a notification.
    // The answer is a copy, and is empty when the device is not listed or there is no data source.
    const std::optional<std::size_t> index = dataSource_ ? dataSource_->indexOfDevice(device) : std::nullopt;
    if (!index)
        return std::nullopt;
    return dataSource_->deviceAtIndex(*index);
}

void KLDDeviceSelectionViewController::representationControllerDidSelectItem(KLDRepsesentationController*,
                                                                             const KLDDeviceListItemRef& item)
{
    // Stays empty for a group title, a smart group or no item, which tells the window that no
    // device is chosen. For a member of a smart group, the group's name goes along with the
    // device.
    Selection selection;
    if (item && item->kind == KLDDeviceListItem::kSmartGroupDevice && item->member) {
        selection.device = item->member->deviceInfo();
        const KLDSmartGroupRef group =
            smartGroupsManager_ ? smartGroupsManager_->smartGroupForSmartGroupDevice(item->member.get()) : nullptr;
        if (group)
            selection.smartGroup = group->name();
    } else if (KLDIsDeviceItem(item)) {
        selection.device = item->device;
    }
    // Only pending so far: selectedItem_ keeps the earlier row until the window answers, so a
    // refused change can be undone.
    tempSelectedItem_ = item;
    // Queued before the action is requested, so the entry is there even if the action runs at
    // once. Performing and failing both take the front entry, so entries and requests must stay
    // paired and in order.
    pendingSelections_.push_back(std::move(selection));
    performPostponedAction(objc::sel_registerName("performDidSelectDeviceNotification:"), nullptr, nullptr);
    validateControls();
}

void KLDDeviceSelectionViewController::performDidSelectDeviceNotification(objc::Object*)
{
    if (pendingSelections_.empty())
        return;
    // Taken off the queue before posting, because an observer may react at once and choose another
    // item while the notification is being delivered.
    Selection selection = std::move(pendingSelections_.front());
    pendingSelections_.pop_front();
    postDidSelectDevice(selection);
}

void KLDDeviceSelectionViewController::postDidSelectDevice(const Selection& selection)
{
    const void* object = utilityWindowController();
    if (!object)
        return;
    TRVCFOwner<CFMutableDictionaryRef> userInfo;
    // Without a device the notification carries no user info at all, which is how an empty choice
    // is told apart. A smart group's name is sent only together with a device.
    if (selection.device) {
        userInfo = TRVCFOwner<CFMutableDictionaryRef>(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        TRVCFOwner<CFDictionaryRef> record(KLDCreateDeviceRecordDictionary(*selection.device));
        CFDictionarySetValue(userInfo, ListCFString(kKLDDeviceUserInfoKey), record);
        if (!selection.smartGroup.empty())
            CFDictionarySetValue(userInfo, ListCFString(kKLDLaunchOptionSmartGroupNameKey),
                                 ListCFString(selection.smartGroup));
    }
    // The window controller is the notification's object, so observers can tell which window the
    // choice belongs to.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         ListCFString(kDidSelectDeviceNotification), object, userInfo, true);
}

void KLDDeviceSelectionViewController::couldNotPerformPostponedAction(objc::SEL action, objc::Object*)
{
    // The window could not leave its current device: the queued choice is dropped and the outline
    // returns to the settled row.
    if (action == objc::sel_registerName("performDidSelectDeviceNotification:")) {
        if (!pendingSelections_.empty())
            pendingSelections_.pop_front();
        restoreSelectedItem();
    }
    // A removal that could not be performed is only forgotten; the device stays in the list.
    if (action == objc::sel_registerName("performRemoveSelectedDevice:") && !pendingRemovals_.empty())
        pendingRemovals_.pop_front();
}

void KLDDeviceSelectionViewController::utilityWindowControllerDidSelectDevice(CFDictionaryRef userInfo)
{
    const void* record = userInfo ? CFDictionaryGetValue(userInfo, ListCFString(kKLDDeviceUserInfoKey)) : nullptr;
    const std::optional<KLDDeviceInfo> device = KLDDeviceOfRecordDictionary(record);
    // The window may be answering a click made here. A device that has left the list in the
    // meantime has no row to settle on, so the selection is cleared.
    if (device && tempSelectedItem_) {
        const std::optional<KLDDeviceInfo> listed = dataSourceDeviceForDevice(*device);
        if (!listed) {
            clearSelection();
            return;
        }
        const KLDDeviceInfo* chosen = tempSelectedItem_->deviceOf();
        // Only an answer for the pending row settles it. If A and then B were clicked, the answer
        // for A arrives while B is pending and is ignored, and B waits for its own.
        if (chosen && chosen->isEqual(*listed)) {
            selectedItem_ = std::exchange(tempSelectedItem_, nullptr);
            validateControls();
        }
        return;
    }
    if (device) {
        // The window chose the device itself (a launch event, a restored
        // window): the smart group it was chosen through, if any.
        const void* options = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("LaunchOptions")) : nullptr;
        std::string group = options && CFGetTypeID(options) == CFDictionaryGetTypeID()
            ? ListStringValue(static_cast<CFDictionaryRef>(options), CFSTR("SmartGroupName"))
            : std::string();
        // The name inside the launch options wins; the one at the top level of the user info is
        // read only when the options give none.
        if (group.empty())
            group = ListStringValue(userInfo, CFSTR("SmartGroupName"));
        selectDevice(*device, group);
        tempSelectedItem_.reset();
        return;
    }
    // From here on the window shows no device. A selected title or group may stay and becomes the
    // settled row, but a selected device row would contradict the window and is cleared.
    const KLDDeviceListItemRef shown = representation_ ? representation_->selectedItem() : nullptr;
    if (!shown || !shown->deviceOf()) {
        selectedItem_ = shown;
        tempSelectedItem_.reset();
        validateControls();
    } else {
        clearSelection();
    }
}

void KLDDeviceSelectionViewController::utilityWindowControllerFailedToSelectDevice()
{
    // The window kept its earlier device, so the outline goes back to that row.
    restoreSelectedItem();
}

void KLDDeviceSelectionViewController::selectDevice(const KLDDeviceInfo& device, const std::string& smartGroup)
{
    if (!representation_)
        return;
    KLDDeviceListItemRef target;
    // The device's row inside the named smart group is preferred. An unknown group, or one that
    // does not hold the device, leaves `target` empty and the device's plain row is looked up
    // instead.
    if (!smartGroup.empty() && smartGroupsManager_)
        if (const KLDSmartGroupRef group = smartGroupsManager_->smartGroupWithName(smartGroup))
            if (const KLDSmartGroupDeviceRef member = group->smartGroupDeviceForDeviceInfo(device))
                target = representation_->itemForMember(member);
    if (!target)
        if (const std::optional<KLDDeviceInfo> listed = dataSourceDeviceForDevice(device))
            target = representation_->itemForDevice(*listed);
    // With no row for the device, both the outline's selection and the settled row stay as they
    // were.
    if (!target)
        return;
    selectItem(target);
    // Read back from the outline, so the settled row is the one really selected there and not
    // merely the one asked for.
    selectedItem_ = representation_->selectedItem();
    validateControls();
}

// Removing.

void KLDDeviceSelectionViewController::removeSelectedItem()
{
    const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
    if (KLDIsDeviceItem(selected) && selected->device) {
        // The button and the menu are off for such a device; a call that
        // comes anyway removes nothing.
        if (KLDDeviceHasLivePrintQueue(*selected->device))
            return;
        // Removing the selected device also changes what the window shows, so it waits for the
        // postponed action as a new selection does. The device is queued by value, because the
        // selected row may be another by then.
        pendingRemovals_.push_back(*selected->device);
        performPostponedAction(objc::sel_registerName("performRemoveSelectedDevice:"), nullptr, nullptr);
    } else if (KLDIsSmartGroupItem(selected)) {
        // Removing a group takes no device from the list, so it is done at once.
        performRemoveSmartGroup(selected->group);
    }
    validateControls();
}

void KLDDeviceSelectionViewController::representationControllerWantsToRemoveItem(KLDRepsesentationController*,
                                                                                 const KLDDeviceListItemRef& item)
{
    performRemoveItem(item);
}

void KLDDeviceSelectionViewController::performRemoveItem(const KLDDeviceListItemRef& item)
{
    // The outline refuses to drag or remove a device with a live queue.
    if (KLDIsDeviceItem(item) && item->device && dataSource_) {
        const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
        const KLDDeviceInfo* shown = selected ? selected->deviceOf() : nullptr;
        // With A selected, removing B takes B from the list at once and leaves the window alone.
        // Removing A itself goes through the postponed action, as the window may be showing it.
        if (!shown || !shown->isEqual(*item->device)) {
            dataSource_->removeDevices({*item->device});
            return;
        }
        pendingRemovals_.push_back(*item->device);
        performPostponedAction(objc::sel_registerName("performRemoveSelectedDevice:"), nullptr, nullptr);
    } else if (KLDIsSmartGroupItem(item)) {
        performRemoveSmartGroup(item->group);
    }
}

void KLDDeviceSelectionViewController::performRemoveSelectedDevice(objc::Object*)
{
    if (pendingRemovals_.empty())
        return;
    const KLDDeviceInfo device = std::move(pendingRemovals_.front());
    // Leaves the queue before the list changes, since the removal can set off notifications that
    // lead back into this controller.
    pendingRemovals_.pop_front();
    if (dataSource_)
        dataSource_->removeDevices({device});
    // An empty selection tells the window to let its device go. It is posted after the removal,
    // when the list no longer holds the device.
    postDidSelectDevice({});
}

void KLDDeviceSelectionViewController::performRemoveSmartGroup(const KLDSmartGroupRef& group)
{
    if (!smartGroupsManager_ || !group)
        return;
    // The group is looked up by identity at the moment of removal, as its index may have shifted
    // since the item was made. A group no longer managed is passed over.
    const std::optional<std::size_t> index = smartGroupsManager_->indexOfSmartGroup(group.get());
    if (!index)
        return;
    smartGroupsManager_->removeSmartGroupAtIndex(*index);
    // Refreshes only the smart groups' branch; the devices' own rows are unaffected.
    updateItem(representation_->smartGroupsGroup());
}

// The list's changes.

void KLDDeviceSelectionViewController::deviceDataSourceDidAddDevice(CFDictionaryRef userInfo)
{
    // A new device can belong to smart groups, so their members are worked out again before that
    // branch is refreshed.
    if (smartGroupsManager_)
        smartGroupsManager_->update();
    updateItem(representation_->smartGroupsGroup());
    // The outline is told of the device itself only when the notification holds a readable one;
    // the smart groups are refreshed either way.
    if (std::optional<KLDDeviceInfo> device = KLDDeviceOfNotification(userInfo))
        representation_->deviceDataSourceDidAddDevice({*device});
}

void KLDDeviceSelectionViewController::deviceDataSourceDidRemoveDevice()
{
    // Members are worked out again first, so the refreshed branch no longer shows the removed
    // device.
    if (smartGroupsManager_)
        smartGroupsManager_->update();
    updateItem(representation_->smartGroupsGroup());
}

void KLDDeviceSelectionViewController::deviceDataSourceDeviceListDidChange()
{
    updateItem(nullptr);
    // The list may have been reordered before the outline read it again:
    // its selected row then holds another device. The row chosen is put
    // back by its item.
    const KLDDeviceListItemRef chosen = tempSelectedItem_ ? tempSelectedItem_ : selectedItem_;
    // A pending row takes precedence over the settled one, so a click still waiting for the
    // window's answer survives the refresh. The row is shown quietly, or it would be announced as
    // a new choice.
    if (chosen)
        changeRepresentationQuietly([&] { representation_->showSelection(chosen); });
}

// Sorting.

void KLDDeviceSelectionViewController::restoreSortByMode()
{
    // The device selection read its stored order when it started and
    // keeps the list sorted by it.
    KLDDeviceSelection* selection = application_ ? application_->deviceSelection() : nullptr;
    const std::vector<KLDSortDescriptor> stored =
        selection ? selection->sortDescriptors() : std::vector<KLDSortDescriptor>{};
    // The first descriptor with a known key decides the mode: a stored order of name, then
    // availability gives kSortByName. The list already has that order, so nothing is sorted or
    // stored again.
    for (const KLDSortDescriptor& descriptor : stored) {
        if (descriptor.key == "name" || descriptor.key == "availability") {
            currentSortBy_ = descriptor.key == "name" ? kSortByName : kSortByAvailability;
            return;
        }
    }
    // Nothing usable was stored, so sorting by availability is applied, and stored as well when
    // the selection has user defaults.
    currentSortBy_ = kSortByAvailability;
    performSortBy();
}

void KLDDeviceSelectionViewController::sortBy(long tag)
{
    currentSortBy_ = tag;
    performSortBy();
}

void KLDDeviceSelectionViewController::performSortBy()
{
    // Each mode puts its own key first and uses the other to order devices that tie: by
    // availability, devices that are equally available follow each other by name.
    const KLDSortDescriptor name{"name", true};
    const KLDSortDescriptor availability{"availability", false};
    std::vector<KLDSortDescriptor> descriptors;
    if (currentSortBy_ == kSortByName)
        descriptors = {name, availability};
    else if (currentSortBy_ == kSortByAvailability)
        descriptors = {availability, name};
    // The selection sorts the list and stores the order.
    if (KLDDeviceSelection* selection = application_ ? application_->deviceSelection() : nullptr)
        selection->setSortDescriptors(std::move(descriptors));
    if (smartGroupsManager_)
        smartGroupsManager_->update();
    // Comes last, when the list and the smart groups both have their new order, so the outline
    // reads each only once it is settled.
    updateItem(nullptr);
}

}  // namespace kld::utility
