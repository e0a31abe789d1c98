// The status field of a device ID (";S:"), decoded with the device-state
// family the monitor configuration names, and read as the monitor's
// evaluation asks: the field's version and flag bytes, the device state,
// and per supply index its type, pen ID, health, level trigger, depleted bit
// and secondary features. data/README.md ("The utility's supply fields")
// tells how the family's records become these values.
#ifndef TRV_UTILITYCLASSIC_KLDDEVICEIDSTATUSPARSER_H
#define TRV_UTILITYCLASSIC_KLDDEVICEIDSTATUSPARSER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kldclassic {

struct KLDDeviceIdStatus {
    std::uint8_t version = 0;  // the two hex digits after ";S:"
    std::uint8_t flags = 0;    // the two after them
    // One word per supply index; bit 0: the supply is depleted.
    std::vector<std::uint32_t> supplyWords;
};

struct KLDSecondaryFeatures {
    bool present = false;
    // Per supply index: byte 0 bit 0x04 non-genuine; byte 2 bits 0x30 both set: expired.
    std::vector<std::array<std::uint8_t, 3>> entries;
};

class KLDDeviceIdStatusParser {
public:
    // The device-ID texts it reads at most; a longer one has no status.
    static constexpr std::size_t kMaxDeviceIDBytes = 65535;

    // `family`: the class name of a device-state parser family.
    explicit KLDDeviceIdStatusParser(std::string family);

    // Replaces the last parse; false (and no status) for a device ID without
    // a readable status field.
    bool parseDeviceIdString(std::string_view deviceID);

    const std::optional<KLDDeviceIdStatus>& status() const { return status_; }
    int deviceState() const { return deviceState_; }
    // 0 for an index the device ID has no supply at.
    int typeCodeForSupplyAtIndex(std::size_t index) const;
    int penIdForSupplyAtIndex(std::size_t index) const;
    int healthCodeForSupplyAtIndex(std::size_t index) const;
    int inkLevelTriggerForSupplyAtIndex(std::size_t index) const;
    const KLDSecondaryFeatures& secondaryFeatures() const { return features_; }
    // A value of the decoded status field by its key, as text (numbers in
    // decimal, booleans 1 or 0); none for an unknown key.
    std::optional<std::string> secondaryFeatureValueForEnum(std::string_view identifier) const;

private:
    struct Supply {
        int type = 0;
        int penId = 0;
        int health = 0;
        int levelTrigger = 0;
    };
    const Supply* supply(std::size_t index) const;

    std::string family_;
    std::optional<KLDDeviceIdStatus> status_;
    int deviceState_ = 0;
    std::vector<Supply> supplies_;
    KLDSecondaryFeatures features_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace kldclassic

#endif
