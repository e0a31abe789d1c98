// A window follows its devices pane: the pane's
// "DeviceSelectionViewDidSelectDevice" for the window (the device under
// kKLDDeviceUserInfoKey and the smart group it was chosen through under
// "SmartGroupName"; no user info: no device) becomes the window's
// deviceSelectionViewDidSelectDevice. The window's removal of all its
// observers ends it.
#ifndef TRV_QVUTILITY_KLDDEVICESELECTIONVIEWOBSERVER_H
#define TRV_QVUTILITY_KLDDEVICESELECTIONVIEWOBSERVER_H

namespace kld::utility {

class KLDUtilityWindowController;

void KLDObserveDeviceSelectionView(KLDUtilityWindowController* window);

}  // namespace kld::utility

#endif
