// What the older status path asks of the model's printer description: the
// class names of its roles, the status defaults and intervals, and the
// events of printer states, internal errors and cartridge groups.
#ifndef LEGACYSTATUS_ISTATUSINFORMATION_H
#define LEGACYSTATUS_ISTATUSINFORMATION_H

#include <status/APrinterStatusInfo.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <vector>

namespace classic {

// A cartridge group: its cartridge type and cartridge state; state 0 is no group.
struct CartridgeKey {
    std::int32_t type = 0;
    std::int32_t state = 0;
    bool operator==(CartridgeKey const&) const = default;
};

class IStatusInformation {
public:
    // The "class-registry" node's string for the role (a blank in the role
    // separates two path steps).
    virtual trvutils::AQVString GetClassNameForRole(trvutils::AQVString const& role) const = 0;
    // A new dictionary of the "status-defaults" children.
    virtual trvutils::ADictionary GetStatusDefaults() const = 0;
    virtual std::int32_t GetStatusIntervalCount() const = 0;
    virtual std::int32_t GetStatusIntervalValue() const = 0;
    virtual APrinterStatusInfo GetPrinterStateEvent(std::int32_t state) const = 0;
    virtual APrinterStatusInfo GetInternalErrorEvent(std::int32_t code) const = 0;
    // `colours` holds at least one colour.
    virtual APrinterStatusInfo GetCartridgeEvent(CartridgeKey key, std::vector<std::int32_t> const& colours) const = 0;
    virtual std::int32_t GetCartridgeEventSeverity(CartridgeKey key) const = 0;

protected:
    ~IStatusInformation() = default;
};

}  // namespace classic

#endif
