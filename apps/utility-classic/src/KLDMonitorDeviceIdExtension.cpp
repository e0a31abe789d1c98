// The monitor's device-ID evaluation: flags and device state, combined
// cartridges (one or two pens), separate cartridges and printheads, and the
// secondary-feature rules.
#include "UtilityClassic/KLDMonitorDeviceIdExtension.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "UtilityClassic/KLDMonitor.h"
#include "UtilityClassic/KLDPrinterConnection.h"

namespace kldclassic {
namespace {

// Links a name in the "Supplies" text to a supply. The offset is the first of four status codes:
// missing, then misinstalled, incorrect and error at plus 1, 2 and 3. Printheads use only the
// first.
struct SupplyName {
    const char* name;
    bool printhead;
    int code;
    int offset;
};

// Names are in lower case because the text is lowered before the comparison. The offsets do not
// follow the codes throughout (printhead 5 has 330, printhead 6 has 326), so they cannot be
// calculated from them.
const SupplyName kSupplyNames[] = {
    {"black", false, 1, 257},
    {"cyan", false, 2, 261},
    {"magenta", false, 3, 265},
    {"yellow", false, 4, 269},
    {"lightcyan", false, 5, 273},
    {"lightmagenta", false, 6, 277},
    {"printheadblack", true, 1, 310},
    {"printheadcyan", true, 2, 314},
    {"printheadmagenta", true, 3, 318},
    {"printheadyellow", true, 4, 322},
    {"printheadcyanmagenta", true, 5, 330},
    {"printheadblackyellow", true, 6, 326},
};

// The most supply positions a "Supplies" text may name.
constexpr std::size_t kMaxSupplyPositions = 256;
// Patterns and values the secondary-feature rules try at most.
constexpr std::size_t kMaxPatternBytes = 1024;

// A code is unique only together with the printhead flag: code 1 gives 257 for the black cartridge
// and 310 for the black printhead. An unknown pair gives 0.
int Offset(bool printhead, int code)
{
    for (const SupplyName& s : kSupplyNames) {
        if (s.printhead == printhead && s.code == code)
            return s.offset;
    }
    return 0;
}

// True only if all the given bits are set, so 0x10 alone does not satisfy 0x30. The index is
// checked against the entries, but the byte is not; callers pass a fixed position.
bool Marked(const KLDDeviceIdStatusParser& parser, std::size_t index, int byte, std::uint8_t bits)
{
    const KLDSecondaryFeatures& features = parser.secondaryFeatures();
    return features.present && index < features.entries.size() &&
        (features.entries[index][static_cast<std::size_t>(byte)] & bits) == bits;
}

// Only a version 3 status is consulted, where the lowest bit of the supply's word decides; with
// any other version the answer is false.
bool Depleted(const KLDDeviceIdStatusParser& parser, std::size_t index)
{
    const auto& status = parser.status();
    return status && status->version == 3 && index < status->supplyWords.size() &&
        (status->supplyWords[index] & 1) != 0;
}

// The state of a supply that is present and healthy, by its level and features.
int LevelState(const KLDDeviceIdStatusParser& parser, std::size_t index, bool extended)
{
    // Without extended monitoring, a healthy supply is good whatever its level.
    if (!extended)
        return 5;
    // The order sets the priority: the feature mark hides depletion, and both hide the ink level.
    // A marked supply with level trigger 2 is therefore 8 and not 10.
    if (Marked(parser, index, 0, 0x04))
        return 8;
    if (Depleted(parser, index))
        return 9;
    switch (parser.inkLevelTriggerForSupplyAtIndex(index)) {
    case 1:
        return 7;
    case 2:
    case 3:
        return 10;
    default:
        return 5;
    }
}

}  // namespace

KLDMonitorDeviceIdSupplyDescription::KLDMonitorDeviceIdSupplyDescription(bool printhead, int code)
    : printhead_(printhead), code_(code), statusCodeOffset_(Offset(printhead, code))
{
}

int KLDMonitorDeviceIdSupplyDescription::deviceStatusCodeOffsetForCartridge(int code)
{
    return Offset(false, code);
}

int KLDMonitorDeviceIdSupplyDescription::deviceStatusCodeOffsetForPrinthead(int code)
{
    return Offset(true, code);
}

int KLDMonitorDeviceIdSupplyDescription::statusForSupplyAtIndex(std::size_t index,
                                                                const KLDDeviceIdStatusParser& parser) const
{
    // Type 0 means nothing is installed, so the health code is not looked at.
    if (parser.typeCodeForSupplyAtIndex(index) == 0)
        return 14;
    const int health = parser.healthCodeForSupplyAtIndex(index);
    if (printhead_) {
        if (!extendedMonitoring_)
            return 5;
        // For a printhead, a health of 1 is not a fault and gives 5, unlike for a cartridge, where
        // it gives 12.
        return health == 2 ? 13 : health == 3 ? 15 : 5;
    }
    switch (health) {
    case 2:
        // The mark turns an incorrect cartridge into an expired one, state 11, for which no status
        // code is added later.
        return extendedMonitoring_ && Marked(parser, index, 2, 0x30) ? 11 : 13;
    case 3:
        return 15;
    case 1:
        return 12;
    default:
        return LevelState(parser, index, extendedMonitoring_);
    }
}

// Reports the worst state among all positions that carry this supply. If black sits at two
// positions with states 5 and 13, cartridge 1 is reported with 13, and status code 257 + 2 = 259
// is added.
void KLDMonitorDeviceIdSupplyDescription::updateMonitorSuppliesStatusInfo(KLDMonitor& monitor,
                                                                          const KLDDeviceIdStatusParser& parser) const
{
    int state = 0;
    for (std::size_t index : descriptors_)
        state = std::max(state, statusForSupplyAtIndex(index, parser));
    if (printhead_) {
        monitor.addSuppliesStatusForPrinthead(state, code_);
        // A missing printhead is the only printhead state that also raises a device status code;
        // the others reach just the supplies text.
        if (state == 14)
            monitor.addStatusCode(statusCodeOffset_);
        return;
    }
    monitor.addSuppliesStatusForCartridge(state, code_);
    switch (state) {
    case 12:
        monitor.addStatusCode(statusCodeOffset_ + 1);
        break;
    case 13:
        monitor.addStatusCode(statusCodeOffset_ + 2);
        break;
    case 14:
        monitor.addStatusCode(statusCodeOffset_);
        break;
    case 15:
        monitor.addStatusCode(statusCodeOffset_ + 3);
        break;
    // Low, out and similar states appear in the supplies text only and leave the device status
    // alone.
    default:
        break;
    }
}

KLDMonitorDeviceIdExtensionData::KLDMonitorDeviceIdExtensionData(const KLDMonitorConfig& config)
    : statusParser_(config.statusParserFamily), zFieldRules_(config.zFieldRules)
{
    if (config.supplies)
        prepareSuppliesDescriptionsWithString(*config.supplies);
}

// The position of a name in the comma-separated text is the supply's index in the device ID. Empty
// and unknown names are ignored but still use up a position: in "black,,cyan" cyan has index 2.
// Names are not trimmed, so a blank next to a comma prevents a match.
void KLDMonitorDeviceIdExtensionData::prepareSuppliesDescriptionsWithString(const std::string& supplies)
{
    std::size_t start = 0;
    for (std::size_t index = 0; index < kMaxSupplyPositions && start <= supplies.size(); ++index) {
        // Without a further comma the name runs to the end. For "black,cyan" start goes 0, 6, 11,
        // and 11 is past the size of 10, which ends the loop.
        const std::size_t comma = std::min(supplies.find(',', start), supplies.size());
        std::string name = supplies.substr(start, comma - start);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        start = comma + 1;
        for (const SupplyName& s : kSupplyNames) {
            if (name != s.name)
                continue;
            auto& list = s.printhead ? printheads_ : cartridges_;
            // A name that occurs again adds a position to its existing description. After
            // emplace_back the iterator is set anew, as growing the vector invalidates the old
            // one.
            auto found = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.code() == s.code; });
            if (found == list.end()) {
                list.emplace_back(s.printhead, s.code);
                found = list.end() - 1;
            }
            found->addDescriptor(index);
        }
    }
}

void KLDMonitorDeviceIdExtensionData::setExtendedMonitoring(bool on)
{
    // The flag is kept here for combined cartridges and copied into each description for separate
    // ones, so it has to be set after the constructor has built the descriptions.
    extendedMonitoring_ = on;
    for (auto* list : {&cartridges_, &printheads_}) {
        for (auto& description : *list)
            description.setExtendedMonitoring(on);
    }
}

// Refreshes names and status from the device. Without an ID it returns false and the parser keeps
// the previous reading. True means that an ID was read, not that it held a status; addDeviceFlags
// tests that.
bool KLDMonitorDeviceIdExtensionData::updateStatusForPrinter(KLDPrinterConnectionProtocol& connection)
{
    name_ = connection.printerName();
    model_ = connection.modelName();
    const std::optional<std::string> id = connection.deviceIDString();
    if (!id)
        return false;
    setStatusWithDeviceIdString(*id);
    return true;
}

// Takes only the names and reads no device ID, so it cannot fail.
bool KLDMonitorDeviceIdExtensionData::updateStatusForBorranePrinter(KLDPrinterConnectionProtocol& connection)
{
    name_ = connection.printerName();
    model_ = connection.modelName();
    return true;
}

void KLDMonitorDeviceIdExtensionData::setStatusWithDeviceIdString(const std::string& deviceID)
{
    statusParser_.parseDeviceIdString(deviceID);
}

void KLDMonitorDeviceIdExtensionData::updateMonitorPrinterInfo(KLDMonitor& monitor) const
{
    monitor.setPrinterName(name_);
    monitor.setModelName(model_);
}

// Adds the general codes first, ahead of those for supplies, which gives them priority in the
// status line. Returns false and adds nothing if no status was parsed; callers then leave out the
// supplies too.
bool KLDMonitorDeviceIdExtensionData::addDeviceFlags(KLDMonitor& monitor) const
{
    const auto& status = statusParser_.status();
    if (!status)
        return false;
    const std::uint8_t flags = status->flags;
    // Both bits of a pair are needed: 0x90 or 0x09 adds code 256, 0x80 alone does not.
    if ((flags & 0x90) == 0x90 || (flags & 0x09) == 0x09)
        monitor.addStatusCode(256);
    monitor.addStatusCode(statusParser_.deviceState());
    return true;
}

// In these two states the supplies are not evaluated. Their lists stay empty, which the pane shows
// as unknown.
static bool SkipsSupplies(int deviceState)
{
    return deviceState == 3 || deviceState == 19;
}

void KLDMonitorDeviceIdExtensionData::updateMonitorStatusInfo(KLDMonitor& monitor) const
{
    addDeviceFlags(monitor);
    // Runs even without a parsed status, so that old codes give way to the unknown text.
    monitor.showStatus();
}

void KLDMonitorDeviceIdExtensionData::updateOnePenDeviceMonitorStatusInfo(KLDMonitor& monitor) const
{
    // Supply code 0 makes the pane show the state without a cartridge name.
    if (addDeviceFlags(monitor) && !SkipsSupplies(statusParser_.deviceState()))
        updateComboPenDeviceMonitorCartridgeStatusInfo(monitor, 0, 0, 300);
    monitor.showStatus();
}

void KLDMonitorDeviceIdExtensionData::updateTwoPenDeviceMonitorStatusInfo(KLDMonitor& monitor) const
{
    if (addDeviceFlags(monitor)) {
        if (!SkipsSupplies(statusParser_.deviceState())) {
            // Lets the summary line speak of both cartridges instead of a count; it must be set
            // before showStatus draws.
            monitor.setNumberOfCartirdges(2);
            updateComboPenDeviceMonitorCartridgeStatusInfo(monitor, 1, 7, 300);  // the left cartridge
            updateComboPenDeviceMonitorCartridgeStatusInfo(monitor, 0, 8, 310);  // the right one
        }
        // The rules run even when the supplies are skipped, but only with a parsed status.
        applySecondaryFeatureRules(monitor);
    }
    monitor.showStatus();
}

void KLDMonitorDeviceIdExtensionData::applySecondaryFeatureRules(KLDMonitor& monitor) const
{
    for (const auto& [identifier, patterns] : zFieldRules_) {
        // A field the device ID does not carry leaves all its patterns untried.
        const std::optional<std::string> value = statusParser_.secondaryFeatureValueForEnum(identifier);
        if (!value)
            continue;
        for (const auto& [pattern, code] : patterns) {
            if (pattern.size() > kMaxPatternBytes)
                continue;
            try {
                const std::regex expression(pattern, std::regex::ECMAScript);
                // A match anywhere in the value is enough: the pattern "1" fits "21", while "^1"
                // does not. Several rules may fit, and each adds its code.
                if (std::regex_search(*value, expression))
                    monitor.addStatusCode(static_cast<int>(code));
            } catch (const std::regex_error&) {
                // A pattern that does not compile matches nothing.
            }
        }
    }
}

void KLDMonitorDeviceIdExtensionData::updateSeparatePenDeviceMonitorStatusInfo(KLDMonitor& monitor) const
{
    if (addDeviceFlags(monitor) && !SkipsSupplies(statusParser_.deviceState())) {
        // Cartridges go before printheads, so their status codes come first and win the status
        // line.
        for (const auto& description : cartridges_)
            description.updateMonitorSuppliesStatusInfo(monitor, statusParser_);
        for (const auto& description : printheads_)
            description.updateMonitorSuppliesStatusInfo(monitor, statusParser_);
    }
    monitor.showStatus();
}

// Evaluates one pen of a combined-cartridge device. Here c is the supply code to report and o the
// first of its four status codes: missing, misinstalled, incorrect and error. For pens of a known
// type, misinstalled and error use fixed codes by type instead.
void KLDMonitorDeviceIdExtensionData::updateComboPenDeviceMonitorCartridgeStatusInfo(KLDMonitor& monitor,
                                                                                     std::size_t index, int c,
                                                                                     int o) const
{
    const KLDDeviceIdStatusParser& p = statusParser_;
    const int type = p.typeCodeForSupplyAtIndex(index);
    const int health = p.healthCodeForSupplyAtIndex(index);
    // The supply a failing pen of a known type names, by type.
    const auto byType = [type](int fallback) {
        // A type 2 pen in the left slot that fails with health 3 is thus reported as supply 9 and
        // not as 7.
        switch (type) {
        case 1:
            return 1;
        case 2:
            return 9;
        case 3:
            return 10;
        case 10:
            return 11;
        default:
            return fallback;
        }
    };
    const auto typeCode = [type](int first, int other) {
        // The four known types take consecutive codes from first. With health 1 a type 3 pen gives
        // 257 + 2 = 259; with health 3 a type 10 pen gives 261 + 3 = 264.
        switch (type) {
        case 1:
            return first;
        case 2:
            return first + 1;
        case 3:
            return first + 2;
        case 10:
            return first + 3;
        default:
            return other;
        }
    };
    // A pen is missing only if both its type and its pen ID are 0. An unknown type with an ID is
    // judged by its health, using the codes based on o.
    if (type == 0 && p.penIdForSupplyAtIndex(index) == 0) {
        monitor.addSuppliesStatusForCartridge(14, c);
        monitor.addStatusCode(o);
    } else if (health == 1) {
        monitor.addSuppliesStatusForCartridge(12, byType(c));
        monitor.addStatusCode(typeCode(257, o + 1));
    } else if (health == 2) {
        if (extendedMonitoring_ && Marked(p, index, 2, 0x30)) {
            // Expired goes to the supplies text only; no status code is added.
            monitor.addSuppliesStatusForCartridge(11, c);
        } else {
            monitor.addSuppliesStatusForCartridge(13, c);
            monitor.addStatusCode(o + 2);
        }
    } else if (health == 3) {
        monitor.addSuppliesStatusForCartridge(15, byType(c));
        monitor.addStatusCode(typeCode(261, o + 3));
    } else {
        monitor.addSuppliesStatusForCartridge(LevelState(p, index, extendedMonitoring_), c);
    }
}

// Runs a device-ID method by its configured name. Setups create the protocol data, checks read and
// parse the ID into it, and updates show the last parsed result without reading the ID again, so
// they must be called in that order. False means an unknown name, a failed step or no setup.
bool PerformDeviceIdMethod(KLDMonitor& monitor, const std::string& name)
{
    const bool setup =
        name == "doSetupWithDeviceId" || name == "doSetupExWithDeviceId" || name == "doSetupForBorraneWithDeviceId";
    if (setup) {
        // Stops before any option is applied, so a repeated setup does not alter the running one.
        if (!monitor.createProtocolData())
            return false;
        if (name == "doSetupExWithDeviceId") {
            monitor.protocolData()->setExtendedMonitoring(true);
            monitor.setAppearance(1);
        } else if (name == "doSetupForBorraneWithDeviceId") {
            monitor.host().removeSuppliesAndStatusLines();
        }
        return true;
    }
    KLDMonitorDeviceIdExtensionData* data = monitor.protocolData();
    KLDPrinterConnectionProtocol* connection = monitor.printerConnection();
    if (!data || !connection)
        return false;  // no setup ran: nothing to check or update
    if (name == "doCheckWithDeviceId")
        return data->updateStatusForPrinter(*connection);
    // Succeeds without contacting the device, as long as setup ran and a connection exists.
    if (name == "doCheckForBorraneWithDeviceId")
        return true;
    if (name == "doUpdateForBorraneWithDeviceId") {
        if (data->updateStatusForBorranePrinter(*connection))
            data->updateMonitorPrinterInfo(monitor);
        return true;
    }
    void (KLDMonitorDeviceIdExtensionData::*update)(KLDMonitor&) const = nullptr;
    if (name == "doUpdateWithDeviceId")
        update = &KLDMonitorDeviceIdExtensionData::updateMonitorStatusInfo;
    else if (name == "doKelm5UpdateWithDeviceId" || name == "doUpdateForTwoPenDeviceWithDeviceId")
        update = &KLDMonitorDeviceIdExtensionData::updateTwoPenDeviceMonitorStatusInfo;
    else if (name == "doUpdateForOnePenDeviceWithDeviceId")
        update = &KLDMonitorDeviceIdExtensionData::updateOnePenDeviceMonitorStatusInfo;
    else if (name == "doUpdateForSeparatePenDeviceWithDeviceId")
        update = &KLDMonitorDeviceIdExtensionData::updateSeparatePenDeviceMonitorStatusInfo;
    // An unknown name is turned away here, before anything in the pane is touched.
    if (!update)
        return false;
    data->updateMonitorPrinterInfo(monitor);
    (data->*update)(monitor);
    return true;
}

}  // namespace kldclassic
