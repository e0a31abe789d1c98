// The connection of a utility window to its device, over the device model's
// service infos and data channels: the device's ID, model and serial number,
// its print channel, and the reconnect that waits for a device that went
// silent. Every call may come from any thread; reconnect blocks and ends
// early when stopReconnect is called. It is the device connection the
// status strip and the tasks read.
#ifndef TRV_KLDCOMMONLIB_KLDTRANSPORT_H
#define TRV_KLDCOMMONLIB_KLDTRANSPORT_H

#include <CoreFoundation/TRVCFOwner.h>
#include <CoreFoundation/CFDictionary.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "KLDCommonLib/KLDDeviceConnection.h"
#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"

class ADMServiceInfo;

namespace kld {

// The device's "Print" channel.
class KLD_EXPORT KLDPrintChannel {
public:
    virtual ~KLDPrintChannel();
    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    // Sends all of the bytes within `seconds`; false when they did not go.
    virtual bool write(const void* bytes, std::size_t length, double seconds) = 0;
    // Up to `capacity` bytes of the device's answer: waits `seconds` for
    // the first and returns once no more follow at once; 0 when none came,
    // -1 on an error of the channel.
    virtual long read(void* buffer, std::size_t capacity, double seconds) = 0;
};

class KLD_EXPORT KLDTransport : public KLDDeviceConnection {
public:
    // What reconnect answers.
    enum : int { kReconnectAborted = 0, kReconnectFailed = 1, kReconnectDone = 2 };

    // The device model's transport of the device, or null when no service
    // can be made of its URI. Made without asking the device anything.
    static std::shared_ptr<KLDTransport> transportWithDeviceInfo(const KLDDeviceInfo& device);
    static bool isURISupported(const std::string& uri);

    ~KLDTransport() override;
    KLDTransport(const KLDTransport&) = delete;
    KLDTransport& operator=(const KLDTransport&) = delete;

    const std::string& deviceAddress() const { return address_; }
    // From the device's ID, read once the first time one is asked for;
    // empty while the device never answered.
    virtual std::string modelName();
    virtual std::string serialNumber();
    // The device ID the device gives now; none when it does not answer.
    std::optional<std::string> deviceIDString() override;
    // The connection type of the device's URI (KLDDeviceInfo's codes).
    int connectionType() const override;
    // The print channel (one per transport, made on first use), or null
    // when the device offers none.
    virtual KLDPrintChannel* printChannel();
    // Asks the device for its ID until it answers (kReconnectDone), the
    // reconnect time passes (kReconnectFailed) or stopReconnect is called
    // (kReconnectAborted). Each question waits 2 seconds at most and never
    // past the reconnect's time; a stop ends the reconnect once the question
    // of the moment is over, or at once when it comes before the reconnect
    // begins.
    virtual int reconnect();
    virtual void stopReconnect();
    // The device's embedded web server ("http://HOST" of a network device),
    // empty for a device without one.
    virtual std::string baseEwsUrl() const;

    // How long a reconnect asks at most: 15 seconds unless set.
    double reconnectTimeout() const;
    void setReconnectTimeout(double seconds);
    const std::string& printQueueID() const { return queueID_; }
    void setPrintQueueID(const std::string& queue) { queueID_ = queue; }
    // The device model's service info of the device, which the device
    // model's other services (its supplies) are asked with: not retained,
    // it lasts as long as the transport.
    ADMServiceInfo* serviceInfo() const;
    // The model configuration's connection settings (retained), or null.
    CFDictionaryRef connectionSettings() const { return settings_.get(); }
    void setConnectionSettings(CFDictionaryRef settings);

protected:
    explicit KLDTransport(std::string address);

private:
    struct Service;
    std::string address_;
    std::string queueID_;
    TRVCFOwner<CFDictionaryRef> settings_;
    std::unique_ptr<Service> service_;
};

}  // namespace kld

#endif
