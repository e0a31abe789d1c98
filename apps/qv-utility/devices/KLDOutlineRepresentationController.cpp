/*
 * Feeds a Qt tree view from a data source of devices and a manager of smart groups, and carries
 * selection, expansion and blinking between that view and the rest of the program. Rows are cached
 * objects: the model deals in raw pointers to them, callers hold shared references, and find() and
 * shared() translate between the two. The view shows the model only while attached, and most
 * methods do nothing otherwise. Every refresh goes through reload(), which notes the selected and
 * expanded rows, resets the model and puts them back without telling the delegate.
 */
#include "KLDOutlineRepresentationController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDDeviceStatusImage.h>

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <chrono>
#include <set>
#include <utility>

#include "KLDDeviceDataSource.h"
#include "KLDDeviceGroupCell.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDMainThreadInbox.h"

namespace kld::utility {

namespace {

// Reads a monotonic clock, so a change of the system time cannot make a blink jump. The starting
// point is arbitrary: only differences between two readings mean anything.
double OutlineSteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The two group rows are made once and live as long as the controller, so their pointers can be
// compared directly. The device, smart group and member rows are made on demand.
KLDOutlineRepresentationController::KLDOutlineRepresentationController(appkit::NSUserDefaults* defaults)
    : defaults_(defaults),
      printers_(std::make_shared<KLDDeviceListItem>(KLDDeviceListItem{KLDDeviceListItem::kPrintersGroup, {}, {}, {}})),
      smartGroups_(
          std::make_shared<KLDDeviceListItem>(KLDDeviceListItem{KLDDeviceListItem::kSmartGroupsGroup, {}, {}, {}})),
      repaintInbox_(std::make_unique<KLDMainThreadInbox>())
{
    model_ = std::make_unique<KLDDeviceOutlineModel>(this);
    view_ = new KLDDeviceGroupsOutlineView(this);
    // Attached here before there is a data source or manager: both groups are then listed with no
    // children.
    attachModel();
    view_->setItemDelegate(new KLDDeviceGroupCell(this, view_));
    view_->setHeaderHidden(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setDragEnabled(true);
    view_->setAcceptDrops(true);
    view_->setDropIndicatorShown(true);
    view_->setDragDropMode(QAbstractItemView::DragDrop);
    view_->setIndentation(14);
    view_->setUniformRowHeights(true);
    // A group's label carries its count while it is collapsed.
    QObject::connect(view_, &QTreeView::expanded, view_, [this] { model_->labelsChanged(); });
    QObject::connect(view_, &QTreeView::collapsed, view_, [this] { model_->labelsChanged(); });
    smartGroupIcon_ = appkit::BundleImage(QStringLiteral("SmartFolder"));
    makeBlinker(OutlineSteadySeconds, true);
}

// The order matters: first the blinker, then the inbox its callback posts to, then the view's link
// to the model.
KLDOutlineRepresentationController::~KLDOutlineRepresentationController()
{
    // The animation thread ends before what its requests reach.
    blinker_.reset();
    repaintInbox_.reset();
    if (view_) {
        // A view placed in a parent may outlive this controller, so it must let go of the model,
        // which is destroyed with the controller's members.
        view_->setModel(nullptr);
        // A view with a parent is deleted by that parent; without one nobody else owns it. The
        // QPointer is already null if the parent went first.
        if (!view_->parent())
            delete view_.data();
    }
}

void KLDOutlineRepresentationController::makeBlinker(KLDDeviceBlinker::Clock clock, bool runThread)
{
    // The old blinker goes before the new one is built, so two of them never post to the inbox at
    // once.
    blinker_.reset();
    KLDMainThreadInbox* inbox = repaintInbox_.get();
    blinker_ = std::make_unique<KLDDeviceBlinker>(
        std::move(clock),
        [this, inbox] {
            // On the animation thread: the GUI thread repaints.
            inbox->post([this] {
                // Counted inside the posted call, not where it is requested, so a plain int will
                // do. It counts even when the view is gone.
                ++repaints_;
                if (view_)
                    view_->viewport()->update();
            });
        },
        runThread);
}

void KLDOutlineRepresentationController::useBlinkClock(KLDDeviceBlinker::Clock clock, bool runThread)
{
    makeBlinker(std::move(clock), runThread);
}

QWidget* KLDOutlineRepresentationController::representationView()
{
    return view_;
}

// Being detached means that the view has no model, not that the view is missing; both cases give
// false here.
bool KLDOutlineRepresentationController::attached() const
{
    return view_ && view_->model() == model_.get();
}

void KLDOutlineRepresentationController::attachModel()
{
    // Returning early when already attached also keeps the selection signal from being connected
    // twice, which would report each change twice.
    if (!view_ || view_->model() == model_.get())
        return;
    view_->setModel(model_.get());
    // setModel() gives the view a new selection model, so this connection has to be made again
    // after each attachment.
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, view_,
                     [this] { selectionDidChange(); });
}

void KLDOutlineRepresentationController::setDataSource(KLDDeviceDataSource* dataSource)
{
    // The base class stores the pointer first, because the row counts used below read it through
    // dataSource().
    KLDRepsesentationController::setDataSource(dataSource);
    // Without a data source the view is detached (its saved rows stay as
    // they were).
    if (!dataSource) {
        if (view_)
            view_->setModel(nullptr);
        return;
    }
    // After a detachment, the model comes back only once both the data source and the manager are
    // set, whichever is set last.
    if (smartGroupManager())
        attachModel();
    reload();
}

// Mirrors setDataSource(): a null manager detaches the view, and a non-null one attaches it again
// if there is a data source.
void KLDOutlineRepresentationController::setSmartGroupsManager(KLDSmartGroupsManager* manager)
{
    KLDRepsesentationController::setSmartGroupsManager(manager);
    if (!manager) {
        if (view_)
            view_->setModel(nullptr);
        return;
    }
    if (dataSource())
        attachModel();
    reload();
}

// Rows.

KLDDeviceListItemRef KLDOutlineRepresentationController::itemForDevice(const KLDDeviceInfo& device) const
{
    // The reference is to the map's own slot, so filling it stores the row. A known URI keeps its
    // row object and only has its device data refreshed, which keeps pointers held by model
    // indexes valid.
    auto& item = deviceItems_[device.uri()];
    if (!item)
        item = std::make_shared<KLDDeviceListItem>(KLDDeviceListItem{KLDDeviceListItem::kDevice, device, {}, {}});
    else
        item->device = device;
    return item;
}

KLDDeviceListItemRef KLDOutlineRepresentationController::itemForSmartGroup(const KLDSmartGroupRef& group) const
{
    // Keyed by the object's address: the same smart group object gives the same row, while an
    // equal copy at another address would get a second one.
    auto& item = objectItems_[group.get()];
    if (!item)
        item = std::make_shared<KLDDeviceListItem>(KLDDeviceListItem{KLDDeviceListItem::kSmartGroup, {}, group, {}});
    return item;
}

KLDDeviceListItemRef KLDOutlineRepresentationController::itemForMember(const KLDSmartGroupDeviceRef& member) const
{
    auto& item = objectItems_[member.get()];
    if (!item)
        item = std::make_shared<KLDDeviceListItem>(
            KLDDeviceListItem{KLDDeviceListItem::kSmartGroupDevice, {}, {}, member});
    return item;
}

std::vector<KLDDeviceListItemRef>
KLDOutlineRepresentationController::childrenOf(const KLDDeviceListItemRef& parent) const
{
    std::vector<KLDDeviceListItemRef> children;
    const int count = numberOfChildren(find(parent));
    for (int i = 0; i < count; ++i)
        children.push_back(shared(static_cast<KLDDeviceListItem*>(child(i, find(parent)))));
    return children;
}

// Resolves a row by what it stands for, not by its pointer: a reference kept from before a reload
// finds the current row for the same URI or object, or null once that row has been dropped.
KLDDeviceListItem* KLDOutlineRepresentationController::find(const KLDDeviceListItemRef& item) const
{
    if (!item)
        return nullptr;
    switch (item->kind) {
    case KLDDeviceListItem::kPrintersGroup:
        return printers_.get();
    case KLDDeviceListItem::kSmartGroupsGroup:
        return smartGroups_.get();
    case KLDDeviceListItem::kDevice: {
        const auto found = item->device ? deviceItems_.find(item->device->uri()) : deviceItems_.end();
        return found == deviceItems_.end() ? nullptr : found->second.get();
    }
    case KLDDeviceListItem::kSmartGroup: {
        const auto found = objectItems_.find(item->group.get());
        return found == objectItems_.end() ? nullptr : found->second.get();
    }
    case KLDDeviceListItem::kSmartGroupDevice: {
        const auto found = objectItems_.find(item->member.get());
        return found == objectItems_.end() ? nullptr : found->second.get();
    }
    }
    return nullptr;
}

// The way back from a raw pointer to the owning reference. The pointer is read to learn its kind,
// so it must still belong to a live row.
KLDDeviceListItemRef KLDOutlineRepresentationController::shared(const KLDDeviceListItem* item) const
{
    if (!item)
        return nullptr;
    if (item == printers_.get())
        return printers_;
    if (item == smartGroups_.get())
        return smartGroups_;
    if (item->kind == KLDDeviceListItem::kDevice && item->device) {
        const auto found = deviceItems_.find(item->device->uri());
        return found == deviceItems_.end() ? nullptr : found->second;
    }
    // Groups and devices are dealt with above, so what is not a smart group here is looked up as a
    // member row.
    const void* key = item->kind == KLDDeviceListItem::kSmartGroup ? static_cast<const void*>(item->group.get())
                                                                   : static_cast<const void*>(item->member.get());
    const auto found = objectItems_.find(key);
    return found == objectItems_.end() ? nullptr : found->second;
}

int KLDOutlineRepresentationController::numberOfChildren(void* item) const
{
    const auto* row = static_cast<const KLDDeviceListItem*>(item);
    // A null item is the invisible root; its two groups are listed even when they are empty.
    if (!row)
        return 2;
    KLDSmartGroupsManager* manager = smartGroupManager();
    switch (row->kind) {
    case KLDDeviceListItem::kPrintersGroup:
        return dataSource() ? static_cast<int>(dataSource()->deviceCount()) : 0;
    case KLDDeviceListItem::kSmartGroupsGroup:
        return manager ? static_cast<int>(manager->numberOfSmartGroups()) : 0;
    case KLDDeviceListItem::kSmartGroup:
        return row->group ? static_cast<int>(row->group->numberOfDevices()) : 0;
    default:
        return 0;
    }
}

void* KLDOutlineRepresentationController::child(int index, void* item) const
{
    const auto* row = static_cast<const KLDDeviceListItem*>(item);
    // This check also guards the calls below: without a data source or manager the count is 0, so
    // no index gets as far as dereferencing the null pointer.
    if (index < 0 || index >= numberOfChildren(item))
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    if (!row)
        return index == 0 ? printers_.get() : smartGroups_.get();
    switch (row->kind) {
    case KLDDeviceListItem::kPrintersGroup:
        // itemForDevice() creates or refreshes the cached row, then find() returns the cache's own
        // pointer. The cache keeps the row alive after the temporary reference is gone.
        return find(itemForDevice(dataSource()->deviceAtIndex(at)));
    case KLDDeviceListItem::kSmartGroupsGroup:
        return find(itemForSmartGroup(smartGroupManager()->smartGroupAtIndex(at)));
    case KLDDeviceListItem::kSmartGroup:
        return find(itemForMember(row->group->deviceAtIndex(at)));
    default:
        return nullptr;
    }
}

bool KLDOutlineRepresentationController::isItemExpandable(void* item) const
{
    const auto* row = static_cast<const KLDDeviceListItem*>(item);
    if (!row)
        return true;
    // An empty smart group cannot be expanded, whereas the two top groups can be even with no
    // children.
    if (row->kind == KLDDeviceListItem::kSmartGroup)
        return row->group && row->group->numberOfDevices() > 0;
    return row->kind == KLDDeviceListItem::kPrintersGroup || row->kind == KLDDeviceListItem::kSmartGroupsGroup;
}

bool KLDOutlineRepresentationController::isItemExpandable(const KLDDeviceListItemRef& item) const
{
    // Null has to be refused here, because the other overload takes it for the root and answers
    // true.
    return item && isItemExpandable(static_cast<void*>(find(item)));
}

KLDDeviceListItemRef KLDOutlineRepresentationController::itemAt(const QModelIndex& index) const
{
    return shared(static_cast<const KLDDeviceListItem*>(appkit::OutlineModel::itemAt(index)));
}

// Searches from the root down, one level at a time. For a member row in the first smart group it
// finds row 1 of the root, then row 0 below that, then the member itself.
QModelIndex KLDOutlineRepresentationController::indexOf(const KLDDeviceListItemRef& item) const
{
    KLDDeviceListItem* row = find(item);
    if (!row)
        return {};
    // Compares pointers, which works because child() hands out the same cached row for the same
    // object. If an outer level is not found, the next search runs over the root's two groups,
    // matches neither device nor member, and the result stays invalid.
    auto place = [this](const QModelIndex& parent, const KLDDeviceListItem* wanted) -> QModelIndex {
        for (int i = 0; i < model_->rowCount(parent); ++i) {
            const QModelIndex index = model_->index(i, 0, parent);
            if (appkit::OutlineModel::itemAt(index) == wanted)
                return index;
        }
        return {};
    };
    switch (row->kind) {
    case KLDDeviceListItem::kPrintersGroup:
    case KLDDeviceListItem::kSmartGroupsGroup:
        return place({}, row);
    case KLDDeviceListItem::kDevice:
        return place(place({}, printers_.get()), row);
    case KLDDeviceListItem::kSmartGroup:
        return place(place({}, smartGroups_.get()), row);
    case KLDDeviceListItem::kSmartGroupDevice: {
        KLDSmartGroupsManager* manager = smartGroupManager();
        // A member row does not record its smart group, so the manager is asked; without a manager
        // or a group the row has no index.
        const KLDSmartGroupRef group = manager ? manager->smartGroupForSmartGroupDevice(row->member.get()) : nullptr;
        if (!group)
            return {};
        return place(place(place({}, smartGroups_.get()), find(itemForSmartGroup(group))), row);
    }
    }
    return {};
}

bool KLDOutlineRepresentationController::isItemExpanded(const KLDDeviceListItemRef& item) const
{
    const QModelIndex index = indexOf(item);
    return index.isValid() && attached() && view_->isExpanded(index);
}

void KLDOutlineRepresentationController::expandItem(const KLDDeviceListItemRef& item)
{
    const QModelIndex index = indexOf(item);
    // The index is checked before the view is touched: an unlisted row or a detached view makes
    // this a no-op.
    if (index.isValid() && attached() && isItemExpandable(item))
        view_->expand(index);
}

void KLDOutlineRepresentationController::collapseItem(const KLDDeviceListItemRef& item)
{
    const QModelIndex index = indexOf(item);
    if (index.isValid() && attached())
        view_->collapse(index);
}

bool KLDOutlineRepresentationController::isAvailable(const KLDDeviceInfo& device) const
{
    return dataSource() && dataSource()->isAvailable(device);
}

bool KLDOutlineRepresentationController::isSelected(const KLDDeviceListItem* item) const
{
    const KLDDeviceListItemRef selected = selectedItem();
    // Compared with isSame() and not by pointer, so a different object for the same row also
    // counts as selected.
    return selected && item && selected->isSame(*item);
}

std::optional<double> KLDOutlineRepresentationController::blinkAlphaOf(const KLDDeviceListItem* item) const
{
    // Only the printers group's rows blink, not the member rows.
    if (!item || item->kind != KLDDeviceListItem::kDevice || !item->device)
        return std::nullopt;
    return blinker_->alphaOf(*item->device);
}

// Selection and reloading.

KLDDeviceListItemRef KLDOutlineRepresentationController::selectedItem() const
{
    if (!attached() || !view_->selectionModel())
        return nullptr;
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // Single selection mode leaves at most one selected row, so the first is the whole answer.
    return rows.isEmpty() ? nullptr : itemAt(rows.first());
}

void KLDOutlineRepresentationController::selectItem(const KLDDeviceListItemRef& item)
{
    if (!attached())
        return;
    if (!item) {
        view_->selectionModel()->clearSelection();
        model_->labelsChanged();
        return;
    }
    // The rows above it are expanded first.
    KLDSmartGroupsManager* manager = smartGroupManager();
    switch (item->kind) {
    case KLDDeviceListItem::kDevice:
        expandItem(printers_);
        break;
    case KLDDeviceListItem::kSmartGroupDevice:
        // Outer group first, then the smart group inside it, so that the member's row ends up
        // shown.
        expandItem(smartGroups_);
        if (const KLDSmartGroupRef group =
                manager ? manager->smartGroupForSmartGroupDevice(item->member.get()) : nullptr)
            expandItem(itemForSmartGroup(group));
        break;
    case KLDDeviceListItem::kSmartGroup:
        expandItem(smartGroups_);
        break;
    default:
        break;
    }
    const QModelIndex index = indexOf(item);
    if (!index.isValid())
        return;
    // Outside a reload this fires selectionDidChange(), so the delegate also hears of selections
    // made by code.
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row, where keyboard navigation starts, without altering the
    // selection just made.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->scrollTo(index);
    model_->labelsChanged();
}

void KLDOutlineRepresentationController::selectionDidChange()
{
    // Labels are refreshed even during a reload; only the call to the delegate is held back.
    model_->labelsChanged();
    if (reloading_)
        return;
    if (KLDRepresentationDelegate* listener = delegate())
        listener->representationControllerDidSelectItem(this, selectedItem());
}

void KLDOutlineRepresentationController::reload()
{
    if (!attached())
        return;
    // Selection and expansion are noted first because resetting the model loses them. The
    // references keep their rows alive even if the cache drops them below.
    const KLDDeviceListItemRef selected = selectedItem();
    std::vector<KLDDeviceListItemRef> expanded;
    for (const KLDDeviceListItemRef& group : {KLDDeviceListItemRef(printers_), KLDDeviceListItemRef(smartGroups_)}) {
        if (!isItemExpanded(group))
            continue;
        expanded.push_back(group);
        // A smart group is noted after the group that contains it, so expanding in list order goes
        // from the outside in. Smart groups inside a collapsed group are not noted.
        if (group == smartGroups_)
            for (const KLDDeviceListItemRef& smartGroup : childrenOf(group))
                if (isItemExpanded(smartGroup))
                    expanded.push_back(smartGroup);
    }
    // From here the selection changes come from the reset and from putting the selection back, not
    // from the user, so the delegate is not told.
    reloading_ = true;
    // The rows no longer listed are dropped with the view's indexes.
    std::set<std::string> uris;
    std::set<const void*> objects;
    for (std::size_t i = 0; dataSource() && i < dataSource()->deviceCount(); ++i)
        uris.insert(dataSource()->deviceAtIndex(i).uri());
    for (std::size_t i = 0; smartGroupManager() && i < smartGroupManager()->numberOfSmartGroups(); ++i) {
        const KLDSmartGroupRef& group = smartGroupManager()->smartGroupAtIndex(i);
        objects.insert(group.get());
        for (std::size_t m = 0; m < group->numberOfDevices(); ++m)
            objects.insert(group->deviceAtIndex(m).get());
    }
    // Old indexes may point at the rows erased here, so no index may be read between this and
    // reloadData().
    std::erase_if(deviceItems_, [&](const auto& entry) { return !uris.count(entry.first); });
    std::erase_if(objectItems_, [&](const auto& entry) { return !objects.count(entry.first); });
    model_->reloadData();
    // Rows dropped above are no longer found and are skipped.
    for (const KLDDeviceListItemRef& item : expanded)
        if (find(item))
            expandItem(item);
    // The noted row again when it still has one: its groups stay as they
    // are.
    showSelection(selected);
    reloading_ = false;
}

void KLDOutlineRepresentationController::showSelection(const KLDDeviceListItemRef& item)
{
    if (!attached())
        return;
    QModelIndex index = item && find(item) ? indexOf(item) : QModelIndex();
    // Climbs through the ancestors, and one collapsed ancestor is enough to make the index
    // invalid. A member in an expanded smart group still counts as hidden when the top group is
    // collapsed, and the selection is then cleared.
    for (QModelIndex above = index.parent(); index.isValid() && above.isValid(); above = above.parent())
        if (!view_->isExpanded(above))
            index = QModelIndex();
    if (index.isValid()) {
        view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        view_->selectionModel()->clearSelection();
    }
}

void KLDOutlineRepresentationController::updateAllItems()
{
    reload();
}

void KLDOutlineRepresentationController::updateItem(const KLDDeviceListItemRef&)
{
    // The outline is small: a row is brought up to date with all others.
    reload();
}

void KLDOutlineRepresentationController::scrollItemToVisible(const KLDDeviceListItemRef& item)
{
    const QModelIndex index = indexOf(item);
    if (index.isValid() && attached())
        view_->scrollTo(index);
}

void KLDOutlineRepresentationController::restoreRepresentationState()
{
    reload();
    // Leaving while detached does not set the mark, so a later call can still restore. After one
    // success, further calls only reload.
    if (!attached() || !defaults_ || autosaved_)
        return;
    autosaved_ = true;
    // Comes after the reload, so the rows that the saved state names are already listed.
    appkit::SetOutlineAutosaveName(view_, model_.get(), this, QStringLiteral("DevicesOutlineRepresentationState"),
                                   defaults_);
    TRVCFOwner<CFPropertyListRef> notFirst(defaults_->copyObjectForKey(CFSTR("NotFirstLaunch")));
    // Only the presence of the key counts, not its value. It is written straight away, so later
    // launches leave the printers group as it was saved.
    if (!notFirst) {
        expandItem(printers_);
        defaults_->setObject(kCFBooleanTrue, CFSTR("NotFirstLaunch"));
    }
}

// New devices.

void KLDOutlineRepresentationController::deviceDataSourceDidAddDevice(const std::vector<KLDDeviceInfo>& devices)
{
    // The callback is optional, and calling an empty std::function would throw, hence the first
    // test.
    if (revealAddedDevices_ && revealAddedDevices_()) {
        if (!isItemExpanded(printers_))
            expandItem(printers_);
        if (view_)
            view_->viewport()->update();
    }
    // The blink starts whether or not the group was revealed. Nothing here reloads the outline.
    blinker_->startAnimateDevices(devices);
}

}  // namespace kld::utility
