// The device list as an outline: the printers group with the devices of
// the list, the smart-groups group with the smart groups and their member
// rows. Labels of collapsed groups carry their count, the expanded rows
// are kept in the user defaults (the printers group expanded on the first
// run), smart groups are reordered by dragging them between rows, a
// device or smart group is removed with Ctrl+Backspace, and devices added
// to the list blink (KLDDeviceBlinker).
#ifndef TRV_QVUTILITY_KLDOUTLINEREPRESENTATIONCONTROLLER_H
#define TRV_QVUTILITY_KLDOUTLINEREPRESENTATIONCONTROLLER_H

#include <AppKit/DataSource.h>
#include <AppKit/OutlineAutosave.h>
#include <CoreFoundation/CFDictionary.h>

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDDeviceBlinker.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDRepsesentationController.h"

class QModelIndex;
namespace appkit {
class NSUserDefaults;
}

namespace kld::utility {

class KLDMainThreadInbox;

// What a drag out of the outline carries.
struct KLDOutlinePasteboard {
    static constexpr const char* kSmartGroupIndexDataType = "SmartGroupIndexDataType";
    static constexpr const char* kDeviceInfoDataType = "DeviceInfoDataType";
    std::vector<std::string> types;
    std::optional<long> smartGroupIndex;
};

class KLDOutlineRepresentationController : public KLDRepsesentationController,
                                           public appkit::NSOutlineViewDataSource,
                                           public appkit::NSOutlinePersistence {
public:
    // Drag operations.
    static constexpr int kDragOperationNone = 0;
    static constexpr int kDragOperationMove = 16;
    static constexpr int kDragOperationDelete = 32;

    // `defaults` keep the expanded rows and the first-run mark.
    explicit KLDOutlineRepresentationController(appkit::NSUserDefaults* defaults);
    ~KLDOutlineRepresentationController() override;

    // The outline view (owned by whoever places it).
    QWidget* representationView() override;
    KLDDeviceGroupsOutlineView* outlineView() const { return view_; }
    KLDDeviceOutlineModel* model() const { return model_.get(); }

    void setDataSource(KLDDeviceDataSource* dataSource) override;
    void setSmartGroupsManager(KLDSmartGroupsManager* manager) override;

    KLDDeviceListItemRef selectedItem() const override;
    void selectItem(const KLDDeviceListItemRef& item) override;
    // Selects the item's row when it is shown (its groups expanded; none
    // selected otherwise), expanding nothing.
    void showSelection(const KLDDeviceListItemRef& item);
    void updateAllItems() override;
    void updateItem(const KLDDeviceListItemRef& item) override;
    void restoreRepresentationState() override;
    void scrollItemToVisible(const KLDDeviceListItemRef& item) override;

    // The rows as the outline shows them (null parent: the two groups).
    std::vector<KLDDeviceListItemRef> childrenOf(const KLDDeviceListItemRef& parent) const;
    KLDDeviceListItemRef printersGroup() const { return printers_; }
    KLDDeviceListItemRef smartGroupsGroup() const { return smartGroups_; }
    KLDDeviceListItemRef itemForDevice(const KLDDeviceInfo& device) const;
    KLDDeviceListItemRef itemForSmartGroup(const KLDSmartGroupRef& group) const;
    KLDDeviceListItemRef itemForMember(const KLDSmartGroupDeviceRef& member) const;
    bool isItemExpanded(const KLDDeviceListItemRef& item) const;
    void expandItem(const KLDDeviceListItemRef& item);
    void collapseItem(const KLDDeviceListItemRef& item);
    bool isItemExpandable(const KLDDeviceListItemRef& item) const;
    // The label of a row as drawn (a collapsed group with its count).
    QString labelOf(const KLDDeviceListItemRef& item) const;
    QString toolTipOf(const KLDDeviceListItemRef& item) const;
    // The persistent text of a row, and the row it names again (null when
    // it names none).
    QString persistentObjectForItem(void* item) const override;
    KLDDeviceListItemRef itemForPersistentObject(const QString& text) const;

    // Dragging: the start (null: refused), the validation of a drop under
    // `parent` at `childIndex` (-1: onto a row), the drop, and the drag's
    // end with its operation (true when the delegate took it).
    std::optional<KLDOutlinePasteboard> writeItems(const std::vector<KLDDeviceListItemRef>& items);
    int validateDrop(const KLDOutlinePasteboard& pasteboard, const KLDDeviceListItemRef& parent, long childIndex) const;
    bool acceptDrop(const KLDOutlinePasteboard& pasteboard, const KLDDeviceListItemRef& parent, long childIndex);
    bool draggedImageEnded(int operation);
    // Ctrl+Backspace in the outline; true when handled.
    bool removeKeyPressed();
    // The context menu for the row at a point of the outline's viewport.
    QMenu* menuForItem(const KLDDeviceListItemRef& item);
    // Select All is the one action the outline refuses.
    static bool validateUserInterfaceItem(const char* action);

    // Devices added to the list: when `revealAddedDevices` says so (the
    // active window is this outline's and shows no device) the printers
    // group is expanded; the devices blink.
    void deviceDataSourceDidAddDevice(const std::vector<KLDDeviceInfo>& devices);
    void setRevealAddedDevices(std::function<bool()> reveal) { revealAddedDevices_ = std::move(reveal); }
    // A blinker of the test's own clock, drawn by its calls (no thread).
    void useBlinkClock(KLDDeviceBlinker::Clock clock, bool runThread);
    KLDDeviceBlinker& blinker() { return *blinker_; }
    // Repaints asked for by the animation thread and carried out by the
    // GUI thread.
    int repaintCount() const { return repaints_; }

    // appkit::NSOutlineViewDataSource
    int numberOfChildren(void* item) const override;
    void* child(int index, void* item) const override;
    bool isItemExpandable(void* item) const override;
    QVariant objectValue(const QString& column, void* item, int role) const override;

    // The row of an index and back.
    KLDDeviceListItemRef itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const KLDDeviceListItemRef& item) const;
    // The selected device's row is drawn bold; the blink's alpha.
    bool isSelected(const KLDDeviceListItem* item) const;
    std::optional<double> blinkAlphaOf(const KLDDeviceListItem* item) const;
    bool isAvailable(const KLDDeviceInfo& device) const;
    const QImage& smartGroupIcon() const { return smartGroupIcon_; }

private:
    KLDDeviceListItem* find(const KLDDeviceListItemRef& item) const;
    KLDDeviceListItemRef shared(const KLDDeviceListItem* item) const;
    void reload();
    void attachModel();
    bool attached() const;
    void selectionDidChange();
    void makeBlinker(KLDDeviceBlinker::Clock clock, bool runThread);

    appkit::NSUserDefaults* defaults_;
    std::unique_ptr<KLDDeviceOutlineModel> model_;
    QPointer<KLDDeviceGroupsOutlineView> view_;
    QImage smartGroupIcon_;
    std::shared_ptr<KLDDeviceListItem> printers_;
    std::shared_ptr<KLDDeviceListItem> smartGroups_;
    // The rows handed to the view: devices by URI, smart groups and member
    // rows by their object. Dropped when no longer listed.
    mutable std::map<std::string, std::shared_ptr<KLDDeviceListItem>> deviceItems_;
    mutable std::map<const void*, std::shared_ptr<KLDDeviceListItem>> objectItems_;
    KLDDeviceListItemRef draggedDevice_;
    std::function<bool()> revealAddedDevices_;
    bool autosaved_ = false;
    bool reloading_ = false;
    int repaints_ = 0;
    // Carries the animation thread's repaint requests to the GUI thread;
    // outlives the blinker.
    std::unique_ptr<KLDMainThreadInbox> repaintInbox_;
    std::unique_ptr<KLDDeviceBlinker> blinker_;
};

}  // namespace kld::utility

#endif
