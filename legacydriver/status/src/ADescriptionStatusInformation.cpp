#include <legacystatus/ADescriptionStatusInformation.h>

#include <printerinfo/IPrinterInformation.h>
#include <printerinfo/StatusVocabulary.h>
#include <status/IIPPReason.h>

using trvutils::AQVString;

namespace classic {

namespace {

// The older build's own numbering of the values whose numbers differ.
constexpr std::int32_t kOlderReserveModeError = 19;

struct OlderCartridgeState {
    std::int32_t value;
    char const* name;
};
constexpr OlderCartridgeState kOlderCartridgeStates[] = {
    {1, "kCartridgeStateBad"},          {2, "kCartridgeStateNotInstalled"}, {4, "kCartridgeStateNonQVInstalled"},
    {5, "kCartridgeStateNearExpiration"}, {6, "kCartridgeStateExpired"},  {10, "kCartridgeStateLowOnInk"},
    {11, "kCartridgeStateOutOfInk"},
};

APrinterStatusInfo Older(APrinterStatusInfo event)
{
    event.SetErrorCode(ADescriptionStatusInformation::OlderStatusError(event.GetErrorCode()));
    return event;
}

}  // namespace

std::int32_t ADescriptionStatusInformation::OlderStatusError(std::int32_t newerCode)
{
    static std::int32_t const newerReserveMode = TagNameToStatusError(AQVString("kReserveModeError"));
    if (newerCode == newerReserveMode)
        return kOlderReserveModeError;
    if (newerCode == kOlderReserveModeError)
        return newerReserveMode;
    return newerCode;
}

std::int32_t ADescriptionStatusInformation::NewerCartridgeState(std::int32_t olderState)
{
    for (OlderCartridgeState const& s : kOlderCartridgeStates)
        if (s.value == olderState)
            return TagNameToCartridgeState(AQVString(s.name));
    return -1;
}

AQVString ADescriptionStatusInformation::GetClassNameForRole(AQVString const& role) const
{
    return info_.GetClassName(role);
}

trvutils::ADictionary ADescriptionStatusInformation::GetStatusDefaults() const
{
    trvutils::ADictionary defaults;
    info_.GetStatusDefaults(defaults);
    return defaults;
}

std::int32_t ADescriptionStatusInformation::StatusDefault(char const* name) const
{
    long long value = 0;
    trvutils::ADictionary const defaults = GetStatusDefaults();
    if (!defaults.ContainsKey(AQVString(name)) || !defaults.GetData(AQVString(name), &value))
        return 0;
    return static_cast<std::int32_t>(value);
}

std::int32_t ADescriptionStatusInformation::GetStatusIntervalCount() const
{
    return StatusDefault("status-interval-count");
}

std::int32_t ADescriptionStatusInformation::GetStatusIntervalValue() const
{
    return StatusDefault("status-interval-value");
}

APrinterStatusInfo ADescriptionStatusInformation::GetPrinterStateEvent(std::int32_t state) const
{
    return Older(info_.GetPrinterStateEvent(state));
}

APrinterStatusInfo ADescriptionStatusInformation::GetInternalErrorEvent(std::int32_t code) const
{
    return Older(info_.GetInternalErrorEvent(code));
}

APrinterStatusInfo ADescriptionStatusInformation::GetCartridgeEvent(CartridgeKey key,
                                                                    std::vector<std::int32_t> const& colours) const
{
    std::int32_t const state = NewerCartridgeState(key.state);
    if (state < 0)
        return APrinterStatusInfo();
    CartridgeInfo const cartridge{key.type, state};
    return Older(info_.GetCartridgeEvent(&cartridge, std::vector<int>(colours.begin(), colours.end())));
}

std::int32_t ADescriptionStatusInformation::GetCartridgeEventSeverity(CartridgeKey key) const
{
    std::int32_t const state = NewerCartridgeState(key.state);
    if (state < 0)
        return 0;
    CartridgeInfo const cartridge{key.type, state};
    return info_.GetCartridgeSeverityLevel(&cartridge);
}

}  // namespace classic
