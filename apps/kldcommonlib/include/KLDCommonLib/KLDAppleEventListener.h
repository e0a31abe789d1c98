// Turns an incoming launch event into a device description and launch
// options for its delegate (the application controller).
#ifndef TRV_KLDCOMMONLIB_KLDAPPLEEVENTLISTENER_H
#define TRV_KLDCOMMONLIB_KLDAPPLEEVENTLISTENER_H

#include <LaunchEvent/EventSocket.h>
#include <LaunchEvent/LaunchEvent.h>
#include <LaunchEvent/LaunchRequest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"

namespace kld {

// What the listener asks the printing system, by print-queue ID.
struct KLD_EXPORT KLDQueueLookup {
    std::function<std::optional<std::string>(const std::string& queue)> systemURIWithQueueID;
    std::function<std::vector<std::string>(const std::string& uri)> queueIDsForSystemURI;
    std::function<std::optional<std::string>(const std::string& queue)> printerNameWithQueueID;
};

// The launch options: the action, and its arguments when the event had them.
struct KLD_EXPORT KLDLaunchOptions {
    std::optional<std::string> action;
    std::optional<std::vector<std::string>> actionArguments;
};

// A call is made only where the delegate set it.
struct KLD_EXPORT KLDAppleEventListenerDelegate {
    std::function<void()> queryToReopenApplication;
    std::function<void(const KLDDeviceInfo& device, const KLDLaunchOptions& options)> queryToLaunchUtility;
};

class KLD_EXPORT KLDAppleEventListener {
public:
    explicit KLDAppleEventListener(KLDQueueLookup lookup);
    ~KLDAppleEventListener();

    void setDelegate(KLDAppleEventListenerDelegate* delegate) { delegate_ = delegate; }
    KLDAppleEventListenerDelegate* delegate() const { return delegate_; }

    // Listens on the socket of the bundle identifier; false when it cannot.
    bool startListen(std::string_view bundleIdentifier);
    void stopListen();
    bool isListening() const { return socket_.has_value(); }
    // Readable while a sender waits (-1 when not listening).
    int descriptor() const { return socket_ ? socket_->Descriptor() : -1; }
    // Takes and handles the event waiting at the socket, if any.
    void serviceSocket();

    // Handles one "oapp" or "rapp" event of the core suite; others are
    // ignored.
    void handleEvent(const launchevent::Event& event);

    const KLDDeviceRecord& device() const { return device_; }
    const KLDLaunchOptions& options() const { return options_; }

private:
    void handlePrintCenterEventData(const std::string& queue);
    void handleUriEventData(const std::string& uri);
    void handleRavikEventData(const std::string& address);
    void handleEventAction(const launchevent::LaunchRequest& request);

    KLDQueueLookup lookup_;
    KLDAppleEventListenerDelegate* delegate_ = nullptr;
    std::optional<launchevent::Listener> socket_;
    KLDDeviceRecord device_;
    KLDLaunchOptions options_;
};

// The device URI of a printer address string ("USB;MANUFACTURER:V;MDL:M;SN:S;"
// and the like), ending after a network printer's host
// (<LaunchEvent/DeviceURI.h>); the pairs of the string go to `pairs`. None
// for a type without a URI, or a network or Bluetooth address that names no
// host.
KLD_EXPORT std::optional<std::string> DeviceURIFromAddressString(const std::string& address,
                                                                 std::map<std::string, std::string>& pairs);

}  // namespace kld

#endif
