/*
 * Turns launch events received on an application's socket into a device dictionary and launch
 * options, and passes both to the delegate. serviceSocket takes an event from the socket that
 * startListen opened, and handleEvent picks a handler by what the request names: a print queue, a
 * device URI or an address. The handlers share device_ and options_, which describe one event at a
 * time, and reach the print queues through the callbacks in lookup_.
 */
#include "KLDCommonLib/KLDAppleEventListener.h"

#include <LaunchEvent/DeviceURI.h>

#include <string_view>
#include <utility>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDFunctions.h"

namespace kld {

std::optional<std::string> DeviceURIFromAddressString(const std::string& address,
                                                      std::map<std::string, std::string>& pairs)
{
    // The pairs are filled once the address has been read, before its URI is worked out, and stay
    // empty when it can't be read. The caller looks in them for a queue, so it doesn't depend on
    // the URI alone.
    pairs.clear();
    const std::optional<launchevent::PrinterAddress> read = launchevent::ReadPrinterAddress(address);
    if (!read)
        return std::nullopt;
    pairs.insert(read->pairs.begin(), read->pairs.end());
    return launchevent::DeviceURIOf(*read);
}

KLDAppleEventListener::KLDAppleEventListener(KLDQueueLookup lookup) : lookup_(std::move(lookup)) {}

KLDAppleEventListener::~KLDAppleEventListener()
{
    stopListen();
}

bool KLDAppleEventListener::startListen(std::string_view bundleIdentifier)
{
    // A second start keeps the open socket and ignores its bundle identifier; stopListen has to
    // come first to switch.
    if (!socket_)
        socket_ = launchevent::Listener::ForBundle(bundleIdentifier);
    return socket_.has_value();
}

void KLDAppleEventListener::stopListen()
{
    socket_.reset();
}

void KLDAppleEventListener::serviceSocket()
{
    if (!socket_)
        return;
    if (const auto event = socket_->Receive(0))
        handleEvent(*event);
}

void KLDAppleEventListener::handleEvent(const launchevent::Event& event)
{
    const std::optional<launchevent::LaunchRequest> request = launchevent::ReadLaunchRequest(event);
    if (!request)
        return;
    if (request->reopen && delegate_ && delegate_->queryToReopenApplication)
        delegate_->queryToReopenApplication();
    // Both are cleared for each request, or a name, queue or action of the last one would be
    // reported with this device.
    options_ = {};
    device_.clear();
    if (request->printQueue)
        handlePrintCenterEventData(*request->printQueue);
    else if (request->deviceURI)
        handleUriEventData(*request->deviceURI);
    else if (request->address)
        handleRavikEventData(*request->address);
    handleEventAction(*request);
    if (delegate_ && delegate_->queryToLaunchUtility) {
        // If the dictionary makes no device, the event ends here and its action goes unreported.
        if (const auto device = KLDDeviceInfo::deviceInfoWithDictionary(device_))
            delegate_->queryToLaunchUtility(*device, options_);
    }
}

void KLDAppleEventListener::handlePrintCenterEventData(const std::string& queue)
{
    // A lookup callback may be unset, which counts as no answer. Without a URI the queue ID isn't
    // stored either.
    const auto uri = lookup_.systemURIWithQueueID ? lookup_.systemURIWithQueueID(queue) : std::nullopt;
    if (!uri) {
        KLDLog("Failed to get uri for queue id:%s", queue.c_str());
        return;
    }
    KLDLog("Created uri:%s from print queue ID:%s", uri->c_str(), queue.c_str());
    device_[std::string(kKLDDeviceInfoURIKey)] = *uri;
    if (const auto name = lookup_.printerNameWithQueueID ? lookup_.printerNameWithQueueID(queue) : std::nullopt)
        device_[std::string(kKLDDeviceInfoNameKey)] = *name;
    device_[std::string(kKLDDeviceInfoQueueIDKey)] = queue;
}

void KLDAppleEventListener::handleUriEventData(const std::string& uri)
{
    KLDLog("Got uri from apple event: %s", uri.c_str());
    device_[std::string(kKLDDeviceInfoURIKey)] = uri;
    const auto queues = lookup_.queueIDsForSystemURI ? lookup_.queueIDsForSystemURI(uri) : std::vector<std::string>();
    if (queues.empty())
        return;
    if (const auto name =
            lookup_.printerNameWithQueueID ? lookup_.printerNameWithQueueID(queues.front()) : std::nullopt)
        device_[std::string(kKLDDeviceInfoNameKey)] = *name;
    // When several queues share the URI, the first one returned gives both the name and the ID.
    device_[std::string(kKLDDeviceInfoQueueIDKey)] = queues.front();
}

void KLDAppleEventListener::handleRavikEventData(const std::string& address)
{
    KLDLog("Received event: %s", address.c_str());
    std::map<std::string, std::string> pairs;
    std::optional<std::string> uri = DeviceURIFromAddressString(address, pairs);
    const auto queue = pairs.find("QID");
    if (queue != pairs.end() && lookup_.systemURIWithQueueID) {
        // The queue's own URI wins over the one built from the address, which stays when the
        // lookup finds nothing.
        if (auto queueURI = lookup_.systemURIWithQueueID(queue->second))
            uri = std::move(queueURI);
    }
    if (!uri)
        return;
    device_[std::string(kKLDDeviceInfoURIKey)] = *uri;
    const auto zcfName = pairs.find("ZCFName");
    // Name is used only when there is no ZCFName.
    const auto name = zcfName != pairs.end() ? zcfName : pairs.find("Name");
    if (name != pairs.end())
        device_[std::string(kKLDDeviceInfoNameKey)] = name->second;
    if (queue != pairs.end())
        device_[std::string(kKLDDeviceInfoQueueIDKey)] = queue->second;
}

void KLDAppleEventListener::handleEventAction(const launchevent::LaunchRequest& request)
{
    if (!request.action)
        return;
    options_.action = *request.action;
    options_.actionArguments = request.actionArguments;
}

}  // namespace kld
