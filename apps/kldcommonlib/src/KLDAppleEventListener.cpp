#include "KLDCommonLib/KLDAppleEventListener.h"

#include <utility>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDFunctions.h"

namespace kld {

namespace {

std::string Value(const std::map<std::string, std::string>& pairs, const char* key)
{
    const auto found = pairs.find(key);
    return found == pairs.end() ? std::string() : found->second;
}

}  // namespace

std::optional<std::string> DeviceURIFromAddressString(const std::string& address,
                                                      std::map<std::string, std::string>& pairs)
{
    pairs.clear();
    std::string type;
    std::size_t start = 0;
    bool first = true;
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        const std::string component = address.substr(start, end - start);
        if (first)
            type = component;
        first = false;
        const std::size_t colon = component.find(':');
        if (colon != std::string::npos && colon > 0 && colon + 1 < component.size())
            pairs[component.substr(0, colon)] = component.substr(colon + 1);
        start = end + 1;
    }
    if (type == "USB")
        return "usb://" + stringByAddingPercentEscapes(Value(pairs, "MANUFACTURER")) + "/" +
            stringByAddingPercentEscapes(Value(pairs, "MDL")) +
            "?serial=" + stringByAddingPercentEscapes(Value(pairs, "SN"));
    if (type == "TCP" || type == "ZCF")
        return "socket://" + Value(pairs, "IP");
    if (type == "BLT")
        return "bluetooth://" + Value(pairs, "ADDR") +
            "?vendor=" + stringByAddingPercentEscapes(Value(pairs, "MANUFACTURER")) +
            "&product=" + stringByAddingPercentEscapes(Value(pairs, "MDL"));
    return std::nullopt;
}

KLDAppleEventListener::KLDAppleEventListener(KLDQueueLookup lookup) : lookup_(std::move(lookup)) {}

KLDAppleEventListener::~KLDAppleEventListener()
{
    stopListen();
}

bool KLDAppleEventListener::startListen(std::string_view bundleIdentifier)
{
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
    if (event.eventClass != launchevent::kCoreEventClass ||
        (event.eventID != launchevent::kOpenApplication && event.eventID != launchevent::kReopenApplication))
        return;
    if (event.eventID == launchevent::kReopenApplication && delegate_ && delegate_->queryToReopenApplication)
        delegate_->queryToReopenApplication();
    options_ = {};
    device_.clear();
    if (const auto* queue = event.Find("prdt"))
        handlePrintCenterEventData(queue->text);
    else if (const auto* uri = event.Find("pURI"))
        handleUriEventData(uri->text);
    else if (const auto* address = event.Find(launchevent::kDirectObject))
        handleRavikEventData(address->text);
    handleEventAction(event);
    if (delegate_ && delegate_->queryToLaunchUtility) {
        if (const auto device = KLDDeviceInfo::deviceInfoWithDictionary(device_))
            delegate_->queryToLaunchUtility(*device, options_);
    }
}

void KLDAppleEventListener::handlePrintCenterEventData(const std::string& queue)
{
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
    device_[std::string(kKLDDeviceInfoQueueIDKey)] = queues.front();
}

void KLDAppleEventListener::handleRavikEventData(const std::string& address)
{
    KLDLog("Received event: %s", address.c_str());
    std::map<std::string, std::string> pairs;
    std::optional<std::string> uri = DeviceURIFromAddressString(address, pairs);
    const auto queue = pairs.find("QID");
    if (queue != pairs.end() && lookup_.systemURIWithQueueID) {
        if (auto queueURI = lookup_.systemURIWithQueueID(queue->second))
            uri = std::move(queueURI);
    }
    if (!uri)
        return;
    device_[std::string(kKLDDeviceInfoURIKey)] = *uri;
    const auto zcfName = pairs.find("ZCFName");
    const auto name = zcfName != pairs.end() ? zcfName : pairs.find("Name");
    if (name != pairs.end())
        device_[std::string(kKLDDeviceInfoNameKey)] = name->second;
    if (queue != pairs.end())
        device_[std::string(kKLDDeviceInfoQueueIDKey)] = queue->second;
}

void KLDAppleEventListener::handleEventAction(const launchevent::Event& event)
{
    const auto* action = event.Find("odoc");
    if (!action)
        return;
    options_.action = action->text;
    const auto* arguments = event.Find("AKWP");
    if (arguments && arguments->type == launchevent::kTypeList)
        options_.actionArguments = arguments->items;
}

}  // namespace kld
