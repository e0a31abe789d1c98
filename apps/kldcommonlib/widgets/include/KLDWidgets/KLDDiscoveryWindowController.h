// The device list's discovery window: while it shows, it lists the devices
// the discovery finds that the device list does not hold yet; Add puts the
// selected ones into the list. "Add Manually..." opens the manual-add
// window instead.
#ifndef TRV_KLDWIDGETS_KLDDISCOVERYWINDOWCONTROLLER_H
#define TRV_KLDWIDGETS_KLDDISCOVERYWINDOWCONTROLLER_H

#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDWidgets/KLDDeviceListAccess.h>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QListWidget;
class QPushButton;

namespace kld {

class KLDDiscoveryWindowController {
public:
    // Starts finding devices, each handed to `found` on the main thread,
    // until the answer is let go.
    using Starter = std::function<std::shared_ptr<void>(std::function<void(const KLDDeviceInfo&)> found)>;
    // Most devices the window lists.
    static constexpr std::size_t kMaximumDevices = 1000;

    KLDDiscoveryWindowController(KLDDeviceListAccess list, Starter start, std::function<void()> addManually);
    ~KLDDiscoveryWindowController();
    KLDDiscoveryWindowController(const KLDDiscoveryWindowController&) = delete;
    KLDDiscoveryWindowController& operator=(const KLDDiscoveryWindowController&) = delete;

    // Shows the window with an empty list and starts the discovery.
    void showWindow();
    // Stops the discovery and hides the window.
    void closeWindow();
    // Adds the selected devices and closes.
    void add();

    QDialog* window() const { return window_.get(); }
    QListWidget* deviceList() const { return deviceList_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* manualButton() const { return manualButton_; }
    const std::vector<KLDDeviceInfo>& foundDevices() const { return found_; }

private:
    void deviceFound(const KLDDeviceInfo& device);
    void updateAddButton();

    KLDDeviceListAccess list_;
    Starter start_;
    std::function<void()> addManually_;
    std::shared_ptr<void> discovery_;
    std::vector<KLDDeviceInfo> found_;  // beside the list's rows
    std::unique_ptr<QDialog> window_;
    QListWidget* deviceList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* manualButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kld

#endif
