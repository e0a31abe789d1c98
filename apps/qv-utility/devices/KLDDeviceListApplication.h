// What the device list of a window takes from the application: the device
// selection, the one smart-groups manager, the active window and whether a
// window shows a device, and the user defaults. The application controller
// registers itself; tests register their own.
#ifndef TRV_QVUTILITY_KLDDEVICELISTAPPLICATION_H
#define TRV_QVUTILITY_KLDDEVICELISTAPPLICATION_H

namespace appkit {
class NSUserDefaults;
}

namespace kld {
class KLDSmartGroupsManager;
}  // namespace kld

namespace kld::utility {

class KLDDeviceSelection;

class KLDDeviceListApplication {
public:
    virtual ~KLDDeviceListApplication() = default;
    virtual KLDDeviceSelection* deviceSelection() = 0;
    // Made on first use, with the device list as its data source.
    virtual KLDSmartGroupsManager* smartGroupsManager() = 0;
    // The controller of the active utility window (null when none).
    virtual const void* activeUtilityWindowController() const = 0;
    virtual bool utilityWindowHasDevice(const void* windowController) const = 0;
    virtual appkit::NSUserDefaults* userDefaults() = 0;

    // The registered application (null when none).
    static KLDDeviceListApplication* shared();
    static void setShared(KLDDeviceListApplication* application);
};

}  // namespace kld::utility

#endif
