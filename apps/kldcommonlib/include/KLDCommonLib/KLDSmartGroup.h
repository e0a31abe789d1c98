// A smart group: a name, rules and a match style, and the member rows of the
// devices that satisfy them, in the device list's order. A member row stands
// for its device in the device list; rows are shared so that the list keeps
// the same row object across updates.
#ifndef TRV_KLDCOMMONLIB_KLDSMARTGROUP_H
#define TRV_KLDCOMMONLIB_KLDSMARTGROUP_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"
#include "KLDCommonLib/KLDSmartGroupRule.h"

namespace kld {

// A device's row under one group (a device in two groups has a row in each).
class KLD_EXPORT KLDSmartGroupDeviceInfo {
public:
    explicit KLDSmartGroupDeviceInfo(KLDDeviceInfo device) : device_(std::move(device)) {}
    const KLDDeviceInfo& deviceInfo() const { return device_; }
    void setDeviceInfo(KLDDeviceInfo device) { device_ = std::move(device); }

private:
    KLDDeviceInfo device_;
};

using KLDSmartGroupDeviceRef = std::shared_ptr<KLDSmartGroupDeviceInfo>;

class KLD_EXPORT KLDSmartGroup {
public:
    static constexpr std::int32_t kMatchAll = 0;
    static constexpr std::int32_t kMatchAny = 1;

    // No members yet. A group without a name reads as "Smart Group".
    KLDSmartGroup(std::optional<std::string> name, std::vector<KLDSmartGroupRule> rules, std::int32_t matchStyle)
        : name_(std::move(name)), rules_(std::move(rules)), matchStyle_(matchStyle)
    {
    }

    std::string name() const;
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::vector<KLDSmartGroupRule>& rules() const { return rules_; }
    void setRules(std::vector<KLDSmartGroupRule> rules) { rules_ = std::move(rules); }
    std::int32_t matchStyle() const { return matchStyle_; }
    void setMatchStyle(std::int32_t matchStyle) { matchStyle_ = matchStyle; }

    std::size_t numberOfDevices() const { return devices_.size(); }
    const KLDSmartGroupDeviceRef& deviceAtIndex(std::size_t index) const { return devices_.at(index); }
    // By identity of the row.
    std::optional<std::size_t> indexOfDevice(const KLDSmartGroupDeviceInfo* row) const;
    // The first row of the same device (equal URIs); null when none.
    KLDSmartGroupDeviceRef smartGroupDeviceForDeviceInfo(const KLDDeviceInfo& device) const;
    // Appends the row when its device satisfies the group; true when it did.
    bool addDevice(KLDSmartGroupDeviceRef row);
    void removeDevice(const KLDSmartGroupDeviceInfo* row);
    void removeAllDevices() { devices_.clear(); }
    // Hands the rows over, leaving the group empty.
    std::vector<KLDSmartGroupDeviceRef> takeDevices() { return std::exchange(devices_, {}); }

    static bool deviceIsSuitableForRule(const KLDDeviceInfo& device, const KLDSmartGroupRule& rule);
    // All rules (none: holds), any rule (none: does not hold); any other
    // style holds.
    static bool deviceIsSuitableForRules(const KLDDeviceInfo& device, const std::vector<KLDSmartGroupRule>& rules,
                                         std::int32_t matchStyle);

private:
    std::optional<std::string> name_;
    std::vector<KLDSmartGroupRule> rules_;
    std::int32_t matchStyle_ = kMatchAll;
    std::vector<KLDSmartGroupDeviceRef> devices_;
};

using KLDSmartGroupRef = std::shared_ptr<KLDSmartGroup>;

}  // namespace kld

#endif
