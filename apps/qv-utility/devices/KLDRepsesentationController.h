// What any representation of the device list offers its controller, and
// what it tells its delegate: the rows of the device list (the data
// source) and of the smart groups (the manager), the selected row, the
// selection of a row, reloading, and the saved state of the view.
#ifndef TRV_QVUTILITY_KLDREPSESENTATIONCONTROLLER_H
#define TRV_QVUTILITY_KLDREPSESENTATIONCONTROLLER_H

#include <KLDCommonLib/KLDSmartGroupsManager.h>

#include "KLDDeviceListItem.h"

class QMenu;
class QWidget;

namespace kld::utility {

class KLDDeviceDataSource;
class KLDRepsesentationController;

class KLDRepresentationDelegate {
public:
    virtual ~KLDRepresentationDelegate() = default;
    // After every selection change the user makes (null: nothing selected).
    virtual void representationControllerDidSelectItem(KLDRepsesentationController* representation,
                                                       const KLDDeviceListItemRef& item) = 0;
    // The context menu for the row (null when none), not owned.
    virtual QMenu* representationControllerMenuForItem(KLDRepsesentationController* representation,
                                                       const KLDDeviceListItemRef& item) = 0;
    virtual void representationControllerWantsToRemoveItem(KLDRepsesentationController* representation,
                                                           const KLDDeviceListItemRef& item) = 0;
};

class KLDRepsesentationController {
public:
    virtual ~KLDRepsesentationController() = default;

    KLDDeviceDataSource* dataSource() const { return dataSource_; }
    virtual void setDataSource(KLDDeviceDataSource* dataSource) { dataSource_ = dataSource; }
    KLDSmartGroupsManager* smartGroupManager() const { return smartGroupsManager_; }
    virtual void setSmartGroupsManager(KLDSmartGroupsManager* manager) { smartGroupsManager_ = manager; }
    KLDRepresentationDelegate* delegate() const { return delegate_; }
    void setDelegate(KLDRepresentationDelegate* delegate) { delegate_ = delegate; }

    virtual QWidget* representationView() = 0;
    virtual KLDDeviceListItemRef selectedItem() const = 0;
    // Null deselects every row; a row that is not shown is not selected.
    virtual void selectItem(const KLDDeviceListItemRef& item) = 0;
    virtual void updateAllItems() = 0;
    virtual void updateItem(const KLDDeviceListItemRef& item) = 0;
    virtual void restoreRepresentationState() = 0;
    virtual void scrollItemToVisible(const KLDDeviceListItemRef& item) = 0;

private:
    KLDDeviceDataSource* dataSource_ = nullptr;
    KLDSmartGroupsManager* smartGroupsManager_ = nullptr;
    KLDRepresentationDelegate* delegate_ = nullptr;
};

}  // namespace kld::utility

#endif
