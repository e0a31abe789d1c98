// The older status path's questions answered from a model's printer
// description through the newer build's printer information, which reads the
// description both builds share. The older build numbers some values its own
// way; the answers are translated into its numbering by tag name:
// - cartridge states: 10 "kCartridgeStateLowOnInk" and 11
//   "kCartridgeStateOutOfInk" (the others it knows, 1, 2, 4, 5 and 6, are
//   numbered alike); a state it has no name for has no event;
// - the events' error codes: 19 is "kReserveModeError" in the older
//   numbering, so the newer reserve-mode code becomes 19 and the newer error
//   numbered 19 takes the newer reserve-mode number, which the older
//   numbering leaves free; every other code is numbered alike.
// Printer states, internal errors, cartridge types and colours are numbered
// alike in both builds. The description holds cartridge events for combo
// pens only: the print-head and ink-supply groups of the older build's
// printers report the combo pens' event of the same condition (a table of
// this build's own), so they raise no reason the description lacks; their
// black ink is the description's black cartridge, their cyan, magenta and
// yellow inks its three-colour cartridge.
#ifndef LEGACYSTATUS_ADESCRIPTIONSTATUSINFORMATION_H
#define LEGACYSTATUS_ADESCRIPTIONSTATUSINFORMATION_H

#include <legacystatus/IStatusInformation.h>

class IPrinterInformation;

namespace classic {

class ADescriptionStatusInformation final : public IStatusInformation {
public:
    // Borrows the printer information, which must outlive this object.
    explicit ADescriptionStatusInformation(IPrinterInformation& info) : info_(info) {}
    virtual ~ADescriptionStatusInformation() = default;

    // The older build's own class for the model's role (ClassicRoles.h),
    // else the description's.
    trvutils::AQVString GetClassNameForRole(trvutils::AQVString const& role) const override;
    trvutils::ADictionary GetStatusDefaults() const override;
    // "status-interval-count" and "status-interval-value" of the status
    // defaults; 0 when the description has none.
    std::int32_t GetStatusIntervalCount() const override;
    std::int32_t GetStatusIntervalValue() const override;
    APrinterStatusInfo GetPrinterStateEvent(std::int32_t state) const override;
    APrinterStatusInfo GetInternalErrorEvent(std::int32_t code) const override;
    // Error code 0 and a normal event, as for any group the description has
    // no event for, when the older state has no name.
    APrinterStatusInfo GetCartridgeEvent(CartridgeKey key, std::vector<std::int32_t> const& colours) const override;
    std::int32_t GetCartridgeEventSeverity(CartridgeKey key) const override;

    // The translations, in the older build's numbering.
    static std::int32_t OlderStatusError(std::int32_t newerCode);
    // -1 for a state the older build has no name for.
    static std::int32_t NewerCartridgeState(std::int32_t olderState);

private:
    std::int32_t StatusDefault(char const* name) const;

    IPrinterInformation& info_;
};

}  // namespace classic

#endif
