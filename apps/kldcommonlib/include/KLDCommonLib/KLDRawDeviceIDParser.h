// The fields of a device's IEEE 1284 device ID, in order: "KEY:VALUE;"
// pairs, blanks after the colon skipped, a last field without its
// semicolon taken. A field without a colon is not an element.
#ifndef TRV_KLDCOMMONLIB_KLDRAWDEVICEIDPARSER_H
#define TRV_KLDCOMMONLIB_KLDRAWDEVICEIDPARSER_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

class KLD_EXPORT KLDRawDeviceIDParser {
public:
    // The most of a device ID that is read (its length field's limit).
    static constexpr std::size_t kMaxDeviceIDBytes = 65535;

    struct Element {
        std::string description;  // the key
        std::string value;
    };

    // None for a device without a device ID (one not reachable).
    static std::optional<KLDRawDeviceIDParser> withDeviceIDString(const std::optional<std::string>& deviceID);

    const std::vector<Element>& elements() const { return elements_; }

private:
    explicit KLDRawDeviceIDParser(const std::string& deviceID);
    std::vector<Element> elements_;
};

}  // namespace kld

#endif
