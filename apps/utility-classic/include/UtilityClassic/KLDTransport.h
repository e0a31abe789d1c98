// The printer connection of the single-device utility: identity from the
// IEEE 1284 device ID (fields read once and kept), the print queue and its
// device URI, the connection settings of the model for this connection
// kind, and the device-ID repair those settings ask for. The concrete
// transport (KLDCIATransport) reaches the device.
#ifndef TRV_UTILITYCLASSIC_KLDTRANSPORT_H
#define TRV_UTILITYCLASSIC_KLDTRANSPORT_H

#include <CoreFoundation/CoreFoundation.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KLDCommonLib/KLDAppleEventListener.h"
#include "UtilityClassic/KLDPrinterConnection.h"

namespace kldclassic {

// The keys of one connection kind's settings that the utility reads.
struct ConnectionSettings {
    std::optional<long long> statusFieldVersion;  // "statusFieldVersion"
    std::optional<Bytes> printChannelBumper;      // "printChannelBumper": the print channel's init command
};

class KLDTransport : public KLDPrinterConnectionProtocol {
public:
    // A KLDCIATransport for the address; null when no device can be made.
    static std::unique_ptr<KLDTransport> transportWithDeviceURI(const std::string& address);
    // The device URI of a print queue, and the queues of a device URI (the
    // later in the printing system's list first), through the look-ups set
    // here (the system's by default).
    static std::optional<std::string> systemURIWithQueueID(const std::string& queue);
    static std::vector<std::string> queueIDsForSystemURI(const std::string& uri);
    static void setQueueLookup(kld::KLDQueueLookup lookup);

    ~KLDTransport() override;

    // Device-ID fields, read from the first device ID and kept.
    std::optional<std::string> modelName() override;  // "MDL"
    std::optional<std::string> printerName() override { return modelName(); }
    std::optional<std::string> modelDisplayName() override;        // "DES", else "MDL"
    std::optional<std::string> serialNumber() override;            // "SN"
    std::optional<std::vector<std::string>> languages() override;  // "CMD" split at ","

    void setSystemDeviceURI(std::optional<std::string> uri) { systemDeviceURI_ = std::move(uri); }
    // The stored URI; without one but with a queue, derived once from the queue.
    std::optional<std::string> systemDeviceURI() override;
    void setPrintQueueID(std::optional<std::string> queue) { printQueueID_ = std::move(queue); }
    std::optional<std::string> printQueueID() const override { return printQueueID_; }

    // Chooses from the model's "DeviceConnectionSettings" the dictionary of
    // this connection type ("USBConfig", "NetworkConfig",
    // "BluetoothConfig"), else "DefaultConfig"; values of another type are
    // not taken. Null clears the choice.
    void setConnectionSettings(CFDictionaryRef deviceConnectionSettings);
    const std::optional<ConnectionSettings>& connectionSettings() const { return connectionSettings_; }

    // The device ID with the status field's version (the two characters
    // after the first ";S:") rewritten to "statusFieldVersion" when the
    // settings have it: its low 8 bits as two lower-case hex digits. Only
    // characters that are there are replaced: the length never changes.
    std::string fixDeviceIDString(std::string_view deviceID) const;

    // What the concrete transport answers.
    virtual std::optional<std::string> deviceAddress() = 0;
    virtual bool reconnect() = 0;

protected:
    KLDTransport() = default;
    // A device-ID field; the table is built from deviceIDString() on first use.
    std::optional<std::string> cachedField(const std::string& key);
    void setCachedField(const std::string& key, const std::string& value);

private:
    void buildCache();

    std::optional<std::map<std::string, std::string>> cachedInfo_;
    std::optional<std::string> systemDeviceURI_;
    std::optional<std::string> printQueueID_;
    std::optional<ConnectionSettings> connectionSettings_;
};

// The fields of a device ID: pieces between ";" whose first ":" part names
// the second (a value keeps its text up to a further ":"); the first
// occurrence of a field wins. Pieces without ":" are skipped.
std::map<std::string, std::string> DeviceIDFields(std::string_view deviceID);

}  // namespace kldclassic

#endif
