// The transport over the device-access library.
#include "UtilityClassic/KLDCIATransport.h"

namespace kldclassic {
namespace {

// The library's copy of a device ID, freed when the holder goes.
struct LibraryText {
    char* text;
    // The early returns in deviceIDString() rely on this. A holder must not be copied, or the text
    // would be released twice.
    ~LibraryText() { SIDeviceReleaseString(text); }
};

}  // namespace

SIDeviceRef KLDCIATransport::deviceWithAddress(const std::string& address)
{
    SIDeviceRef device = nullptr;
    if (SIDeviceCreateWithAddress(address.c_str(), &device) != 0) {
        SIDeviceRelease(device);
        return nullptr;
    }
    return device;
}

std::unique_ptr<KLDCIATransport> KLDCIATransport::initWithDeviceURI(const std::string& address)
{
    std::unique_ptr<KLDCIATransport> transport(new KLDCIATransport());
    transport->deviceAddress_ = address;
    transport->device_ = deviceWithAddress(address);
    if (!transport->device_)
        return nullptr;
    // A Bluetooth printer is usable only with its channel open, since deviceIDString() reports
    // nothing before that.
    if (transport->connectionType() == kConnectionBluetooth) {
        KLDPrintChannelProtocol* channel = transport->printChannel();
        if (!channel || !channel->open())
            return nullptr;
    }
    return transport;
}

std::unique_ptr<KLDCIATransport> KLDCIATransport::initWithDevice(SIDeviceRef device)
{
    if (!device)
        return nullptr;
    std::unique_ptr<KLDCIATransport> transport(new KLDCIATransport());
    // Stored without a retain and released by invalidate(): the caller gives its reference to the
    // transport.
    transport->device_ = device;
    if (const char* address = SIAddressGetAddressString(SIDeviceGetAddress(device)))
        transport->deviceAddress_ = address;
    return transport;
}

KLDCIATransport::~KLDCIATransport()
{
    invalidate();
}

void KLDCIATransport::invalidate()
{
    // The connection goes before the device it was made on. The channel object stays, so
    // reconnect() can attach a new connection to it.
    if (printChannel_)
        printChannel_->invalidate();
    SIDeviceRelease(device_);
    device_ = nullptr;
}

int KLDCIATransport::connectionType()
{
    return device_ ? static_cast<int>(SIDeviceGetConnectionType(device_)) : kConnectionNone;
}

std::optional<std::string> KLDCIATransport::deviceIDString()
{
    std::lock_guard<std::mutex> hold(deviceIdRequestLock_);
    LibraryText id{device_ ? SIDeviceCopyDeviceIDString(device_) : nullptr};
    if (!id.text)
        return std::nullopt;
    // A Bluetooth printer's device ID counts only while its channel is open.
    if (connectionType() == kConnectionBluetooth && !(printChannel_ && printChannel_->isOpen()))
        return std::nullopt;
    if (!*id.text)
        return std::nullopt;
    return fixDeviceIDString(id.text);
}

std::optional<std::string> KLDCIATransport::modelName()
{
    std::optional<std::string> model = cachedField("MDL");
    if (!model && device_) {
        if (const char* name = SIDeviceGetModelName(device_)) {
            model = name;
            setCachedField("MDL", *model);
        }
    }
    if (model) {
        // The cache keeps the uncut name; the suffix is cut from the returned copy, so X200_BT
        // gives X200.
        const std::size_t bt = model->find("_BT");
        if (bt != std::string::npos)
            model->resize(bt);
    }
    return model;
}

std::optional<std::string> KLDCIATransport::printerName()
{
    if (connectionType() == kConnectionNetwork && deviceAddress_) {
        const std::string scheme = "mdns://";
        if (deviceAddress_->compare(0, scheme.size(), scheme) == 0) {
            std::string host = deviceAddress_->substr(scheme.size());
            host = host.substr(0, host.find_first_of("/?:"));
            const std::size_t service = host.find("._pdl-datastream");
            if (service != std::string::npos)
                host.resize(service);
            if (!host.empty())
                return host;
        }
    }
    return modelName();
}

std::optional<std::string> KLDCIATransport::serialNumber()
{
    std::optional<std::string> serial = cachedField("SN");
    if (serial || connectionType() != kConnectionUSB || !deviceAddress_)
        return serial;
    const std::string marker = "?serial=";
    const std::size_t at = deviceAddress_->find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    const std::string rest = deviceAddress_->substr(at + marker.size());
    serial = rest.substr(0, rest.find('?'));
    setCachedField("SN", *serial);
    return serial;
}

KLDPrintChannelProtocol* KLDCIATransport::printChannel()
{
    // Made on first use. The init command is set before the channel is handed out, so the first
    // open() can send it; the transport keeps ownership.
    if (!printChannel_ && device_) {
        printChannel_ = KLDCIAPrintChannel::initWithDevice(device_);
        if (printChannel_ && connectionSettings())
            printChannel_->setInitChannelCommand(connectionSettings()->printChannelBumper);
    }
    return printChannel_.get();
}

bool KLDCIATransport::reconnect()
{
    bool connected = true;
    {
        // The channel's lock keeps its other users out while the device and
        // its connection are replaced.
        std::unique_lock<KLDTurnLock> channel;
        // A lock declared outside the if lasts to the end of the block, past the replacement. It
        // must be free again below, where open() and deviceIDString() reach for it themselves.
        if (printChannel_)
            channel = std::unique_lock<KLDTurnLock>(printChannel_->lock_);
        if (printChannel_)
            printChannel_->invalidateLocked();
        SIDeviceRelease(device_);
        device_ = deviceAddress_ ? deviceWithAddress(*deviceAddress_) : nullptr;
        // With no channel yet there is nothing to attach: printChannel() makes one later from the
        // new device.
        if (!device_)
            connected = false;
        else if (printChannel_)
            connected = printChannel_->connectToDevice(device_);
    }
    if (!connected)
        return false;
    if (connectionType() == kConnectionBluetooth) {
        KLDPrintChannelProtocol* channel = printChannel();
        if (!channel || !channel->open())
            return false;
    }
    // Attaching a connection alone proves little; the printer counts as back only when it gives
    // its device ID.
    return deviceIDString().has_value();
}

}  // namespace kldclassic
