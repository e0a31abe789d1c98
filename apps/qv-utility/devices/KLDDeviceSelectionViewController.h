// The devices pane of a utility window: the device list and the smart
// groups as an outline (KLDOutlineRepresentationController) with add,
// remove and action buttons under it. A click on a device asks the
// window's change guard first and then tells the window
// ("DeviceSelectionViewDidSelectDevice"); a refused change puts the last
// confirmed row back. It removes devices (not one with a live print queue
// here) and smart groups, opens the smart-group editor, names new and
// edited groups uniquely, and keeps the list's sort order.
#ifndef TRV_QVUTILITY_KLDDEVICESELECTIONVIEWCONTROLLER_H
#define TRV_QVUTILITY_KLDDEVICESELECTIONVIEWCONTROLLER_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>
#include <KLDWidgets/KLDDiscoveryWindowController.h>
#include <KLDWidgets/KLDManualAddWindowController.h>

#include <QPointer>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDBaseViewController.h"
#include "KLDOutlineRepresentationController.h"
#include "KLDSmartGroupEditorHook.h"

class QAction;
class QMenu;

namespace kld::utility {

class KLDDeviceDataSource;
class KLDDeviceListApplication;

class KLDDeviceSelectionViewController : public KLDBaseViewController, public KLDRepresentationDelegate {
public:
    static constexpr const char* kDidSelectDeviceNotification = "DeviceSelectionViewDidSelectDevice";
    static constexpr const char* kPersistenceIdentifier = "DeviceSelectionViewPreferences";
    // Menu tags.
    static constexpr int kRemoveDeviceTag = 100;
    static constexpr int kRemoveSmartGroupTag = 101;
    static constexpr int kSortByTag = 2;
    // Sort modes.
    static constexpr long kSortByName = 0;
    static constexpr long kSortByAvailability = 1;

    KLDDeviceSelectionViewController();
    ~KLDDeviceSelectionViewController() override;

    std::string persistenceIdentifier() const override { return kPersistenceIdentifier; }
    void didInstall() override;
    void willUninstall() override;
    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override;

    KLDOutlineRepresentationController* representation() const { return representation_.get(); }
    QToolButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return removeButton_; }
    KLDDeviceListItemRef selectedItem() const { return selectedItem_; }
    KLDDeviceListItemRef tempSelectedItem() const { return tempSelectedItem_; }
    long currentSortBy() const { return currentSortBy_; }

    // The remove button's and the menus' states.
    bool validateRemoveSelectedItem() const;
    bool validateMenuItem(QAction* item) const;
    void validateControls();
    // Appends the Devices menu's items, validated (the context menu adds
    // Sort By and validates as it shows).
    void setupItemsInDevicesMenu(QMenu* menu) override;
    QMenu* contextMenu();

    // Actions.
    void removeSelectedItem();
    void addDevicesUsingDiscoveryWindow();
    void addDeviceManually();
    KLDManualAddWindowController* manualAddWindowController();
    KLDDiscoveryWindowController* discoveryWindowController();
    void newSmartGroup();
    void editSmartGroup();
    void sortBy(long tag);

    // KLDRepresentationDelegate
    void representationControllerDidSelectItem(KLDRepsesentationController* representation,
                                               const KLDDeviceListItemRef& item) override;
    QMenu* representationControllerMenuForItem(KLDRepsesentationController* representation,
                                               const KLDDeviceListItemRef& item) override;
    void representationControllerWantsToRemoveItem(KLDRepsesentationController* representation,
                                                   const KLDDeviceListItemRef& item) override;

    // The window's answers (its notifications' user info).
    void utilityWindowControllerDidSelectDevice(CFDictionaryRef userInfo);
    void utilityWindowControllerFailedToSelectDevice();
    // The list's changes.
    void deviceDataSourceDidAddDevice(CFDictionaryRef userInfo);
    void deviceDataSourceDidRemoveDevice();
    void deviceDataSourceDeviceListDidChange();

    void performRemoveItem(const KLDDeviceListItemRef& item);
    void performRemoveSmartGroup(const KLDSmartGroupRef& group);
    // The editor's OK: `edited` is the group it was opened on (null for
    // a new one).
    void smartGroupWindowControllerDidFinish(const KLDSmartGroupRef& edited, const KLDSmartGroupEditorResult& result);
    void selectDevice(const KLDDeviceInfo& device, const std::string& smartGroup);
    void restoreSelectedItem();

    // The postponed actions.
    void performDidSelectDeviceNotification(objc::Object*);
    void performRemoveSelectedDevice(objc::Object*);

protected:
    QWidget* loadView() override;

private:
    struct Selection {
        std::optional<KLDDeviceInfo> device;
        std::string smartGroup;
    };
    // Runs a change of the representation with its delegate silenced (what
    // the change selects is not the user's choice), then validates the controls.
    void changeRepresentationQuietly(const std::function<void()>& change);
    void selectItem(const KLDDeviceListItemRef& item);
    void updateItem(const KLDDeviceListItemRef& item);
    void clearSelection();
    void postDidSelectDevice(const Selection& selection);
    std::optional<KLDDeviceInfo> dataSourceDeviceForDevice(const KLDDeviceInfo& device) const;
    std::vector<QAction*> appendDevicesMenuItems(QMenu* menu);
    void restoreSortByMode();
    void performSortBy();
    void openEditor(const KLDSmartGroupRef& group);
    void startObserving();
    void stopObserving();
    QWidget* window() const;

    KLDDeviceListApplication* application_ = nullptr;
    KLDDeviceDataSource* dataSource_ = nullptr;
    KLDSmartGroupsManager* smartGroupsManager_ = nullptr;
    const void* windowController_ = nullptr;
    std::unique_ptr<KLDOutlineRepresentationController> representation_;
    std::unique_ptr<KLDManualAddWindowController> manualAddWindow_;
    std::unique_ptr<KLDDiscoveryWindowController> discoveryWindow_;
    QPointer<QToolButton> addButton_;
    QPointer<QToolButton> removeButton_;
    QPointer<QToolButton> actionButton_;
    std::unique_ptr<QMenu> contextMenu_;
    std::unique_ptr<QMenu> actionMenu_;
    KLDDeviceListItemRef tempSelectedItem_;
    KLDDeviceListItemRef selectedItem_;
    long currentSortBy_ = kSortByAvailability;
    std::deque<Selection> pendingSelections_;
    std::deque<KLDDeviceInfo> pendingRemovals_;
    bool observing_ = false;
    // Whether this controller still lives, for the editor's late answer.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kld::utility

#endif
