// A device as the utility applications know it: its device URI, and the name
// and print-queue ID when it has a queue. Two descriptions are the same
// device when their URIs are equal.
#ifndef TRV_KLDCOMMONLIB_KLDDEVICEINFO_H
#define TRV_KLDCOMMONLIB_KLDDEVICEINFO_H

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

// Under the kKLDDeviceInfo...Key names.
using KLDDeviceRecord = std::map<std::string, std::string>;

class KLD_EXPORT KLDDeviceInfo {
public:
    // Connection types.
    static constexpr int kUSB = 1;
    static constexpr int kNetwork = 2;
    static constexpr int kBluetooth = 3;
    // Known only to be refused.
    static constexpr int kAppleTalk = 4;

    // None for a record without a device URI (an empty record among them).
    static std::optional<KLDDeviceInfo> deviceInfoWithDictionary(const KLDDeviceRecord& record);
    static std::optional<KLDDeviceInfo> deviceInfoWithURI(const std::string& uri);

    const KLDDeviceRecord& infoDictionary() const { return record_; }
    std::string uri() const;
    std::string name() const;
    std::string queueID() const;
    // The model of a USB device URI ("usb://maker/model?..."), unescaped;
    // empty for others.
    std::string model() const;
    // By the URI's scheme: "usb" 1, "bluetooth" 3, "pap" 4, any other 2.
    int connectionType() const;
    bool isEqual(const KLDDeviceInfo& other) const { return uri() == other.uri(); }

private:
    explicit KLDDeviceInfo(KLDDeviceRecord record) : record_(std::move(record)) {}
    std::string value(std::string_view key) const;
    KLDDeviceRecord record_;
};

}  // namespace kld

#endif
