#include <legacystatus/ADescriptionStatusInformation.h>
#include <legacystatus/ClassicRoles.h>

#include <printerinfo/IPrinterInformation.h>
#include <printerinfo/StatusVocabulary.h>
#include <status/IIPPReason.h>

#include <algorithm>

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
    {1, "kCartridgeStateBad"},
    {2, "kCartridgeStateNotInstalled"},
    {4, "kCartridgeStateNonQVInstalled"},
    {5, "kCartridgeStateNearExpiration"},
    {6, "kCartridgeStateExpired"},
    {10, "kCartridgeStateLowOnInk"},
    {11, "kCartridgeStateOutOfInk"},
};

// The older build's own cartridge groups: the print heads and ink supplies
// its Tavnik printers report. The shared description holds cartridge events
// for combo pens only; these groups take the combo pens' event of the same
// condition, so they raise the reasons the description already declares.
struct OlderCartridgeGroup {
    std::int32_t type;
    std::int32_t state;
    char const* eventState;  // the combo pens' state whose event it reports
};
constexpr std::int32_t kOlderInkSupply = 1;
constexpr std::int32_t kOlderPrintHead = 2;
constexpr std::int32_t kComboPen = 3;
constexpr OlderCartridgeGroup kOlderCartridgeGroups[] = {
    {kOlderPrintHead, 1, "kCartridgeStateBad"},
    {kOlderPrintHead, 2, "kCartridgeStateNotInstalled"},
    {kOlderInkSupply, 1, "kCartridgeStateBad"},
    {kOlderInkSupply, 2, "kCartridgeStateNotInstalled"},
    {kOlderInkSupply, 4, "kCartridgeStateNotSupportedBySoftware"},
    {kOlderInkSupply, 5, "kCartridgeStateLowOnInk"},
    {kOlderInkSupply, 6, "kCartridgeStateBad"},
    {kOlderInkSupply, 10, "kCartridgeStateLowOnInk"},
    {kOlderInkSupply, 11, "kCartridgeStateOutOfInk"},
};

// The description's group whose event the older group reports; false when
// there is none.
bool DescriptionGroup(CartridgeKey key, CartridgeInfo& group)
{
    if (key.type == kComboPen) {
        std::int32_t const state = ADescriptionStatusInformation::NewerCartridgeState(key.state);
        group = CartridgeInfo{kComboPen, state};
        return state >= 0;
    }
    for (OlderCartridgeGroup const& g : kOlderCartridgeGroups) {
        if (g.type == key.type && g.state == key.state) {
            group = CartridgeInfo{kComboPen, TagNameToCartridgeState(AQVString(g.eventState))};
            return true;
        }
    }
    return false;
}

// The colours of an older group as the description names them: the
// Tavnik printers' black ink stays black, their cyan, magenta and yellow
// inks are the description's three-colour cartridge; others have no name.
std::vector<int> DescriptionColours(CartridgeKey key, std::vector<std::int32_t> const& colours)
{
    if (key.type == kComboPen)
        return std::vector<int>(colours.begin(), colours.end());
    constexpr int kBlack = 0;
    constexpr int kThreeColour = 7;
    std::vector<int> named;
    for (std::int32_t const colour : colours) {
        int const mapped = colour == kBlack ? kBlack : colour >= 1 && colour <= 3 ? kThreeColour : -1;
        if (mapped >= 0 && std::find(named.begin(), named.end(), mapped) == named.end())
            named.push_back(mapped);
    }
    return named;
}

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
    AQVString const own = ClassicClassNameForRole(info_.GetModelNodeName(), role);
    return own.IsEmpty() ? info_.GetClassName(role) : own;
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
    CartridgeInfo cartridge{};
    if (!DescriptionGroup(key, cartridge))
        return APrinterStatusInfo();
    return Older(info_.GetCartridgeEvent(&cartridge, DescriptionColours(key, colours)));
}

std::int32_t ADescriptionStatusInformation::GetCartridgeEventSeverity(CartridgeKey key) const
{
    CartridgeInfo cartridge{};
    if (!DescriptionGroup(key, cartridge))
        return 0;
    return info_.GetCartridgeSeverityLevel(&cartridge);
}

}  // namespace classic
