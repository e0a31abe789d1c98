// The status monitor: polls, change detection and the pane's lines.
#include "UtilityClassic/KLDMonitor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "KLDCommonLib/KLDFunctions.h"
#include "UtilityClassic/KLDMonitorDeviceIdExtension.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

// Indexed by the supply state 0 to 15, so the position of a text is its meaning and inserting one
// shifts the rest. States that have no text of their own here, such as 8, 9 and 11, repeat the
// unknown text to keep the table at the sixteen entries CartridgeStateText relies on.
const char* const kCartridgeStateTexts[] = {
    "SuppliesStatusUnknown",      "SuppliesStatusAuthentic", "SuppliesStatusRefilled", "SuppliesStatusClone",
    "SuppliesStatusUnauthorized", "SuppliesStatusGood",      "SuppliesStatusUnknown",  "SuppliesStatusLow",
    "SuppliesStatusUnknown",      "SuppliesStatusUnknown",   "SuppliesStatusOut",      "SuppliesStatusUnknown",
    "SuppliesStatusMisinstalled", "SuppliesStatusIncorrect", "SuppliesStatusMissing",  "SuppliesStatusError",
};
// The same sixteen states, worded for the pane that lists supplies one per line. States 8, 9 and
// 11, unknown in the table above, have their own texts here: state 9 gives
// "CartridgeStatusDepleted".
const char* const kInkjetCartridgeTexts[] = {
    "SuppliesStatusUnknown", "SuppliesStatusUnknown",    "SuppliesStatusUnknown",    "SuppliesStatusUnknown",
    "SuppliesStatusUnknown", "SuppliesStatusGood",       "CartridgeStatusIncorrect", "CartridgeStatusLow",
    "CartridgeStatusNonQV",  "CartridgeStatusDepleted",  "CartridgeStatusOut",       "CartridgeStatusExpired",
    "CartridgeStatusError",  "CartridgeStatusIncorrect", "CartridgeStatusMissing",   "CartridgeStatusError",
};
// Codes count from 1, so code 1 is entry 0. Codes 7 and 8 name the two slots of a two-pen device;
// 9, 10 and 11 are what the combined-cartridge evaluation picks by pen type.
const char* const kCartridgeNames[] = {
    "SuppliesStatusBlackCartridgeName",      "SuppliesStatusCyanCartridgeName",
    "SuppliesStatusMagentaCartridgeName",    "SuppliesStatusYellowCartridgeName",
    "SuppliesStatusLightCyanCartridgeName",  "SuppliesStatusLightMagentaCartridgeName",
    "SuppliesStatusLeftCartridgeName",       "SuppliesStatusRightCartridgeName",
    "SuppliesStatusCmyCartridgeName",        "SuppliesStatusKcmCartridgeName",
    "SuppliesStatusGgkCartridgeName",        "SuppliesStatusMatteBlackCartridgeName",
    "SuppliesStatusPhotoBlackCartridgeName", "SuppliesStatusLightGrayCartridgeName",
};
// Has its own numbering from 1, apart from the cartridge codes: 2 is cyan in both, but 5 is the
// cyan and magenta printhead here and the light cyan cartridge above.
const char* const kPrintheadNames[] = {
    "SuppliesStatusBlackPrintheadName",
    "SuppliesStatusCyanPrintheadName",
    "SuppliesStatusMagentaPrintheadName",
    "SuppliesStatusYellowPrintheadName",
    "SuppliesStatusCyanMagentaPrintheadName",
    "SuppliesStatusBlackYellowPrintheadName",
    "SuppliesStatusMagentaYellowPrintheadName",
    "SuppliesStatusMatteBlackCyanPrintheadName",
    "SuppliesStatusLightMagentaLightCyanPrintheadName",
    "SuppliesStatusPhotoBlackLightGrayPrintheadName",
};

std::string CartridgeStateText(int state)
{
    return state >= 0 && state < 16 ? kCartridgeStateTexts[state] : "SuppliesStatusUnknown";
}

std::string InkjetCartridgeText(int state)
{
    return state >= 0 && state < 16 ? kInkjetCartridgeTexts[state] : "SuppliesStatusUnknown";
}

std::string InkjetPrintheadText(int state)
{
    // Printheads have texts only for the four fault states; healthy ones never get here because
    // showSuppliesStatusInkjets skips states 0 and 5.
    switch (state) {
    case 12:
        return "PrintheadStatusMisinstalled";
    case 13:
        return "PrintheadStatusIncorrect";
    case 14:
        return "PrintheadStatusMissing";
    case 15:
        return "PrintheadStatusError";
    default:
        return "SuppliesStatusUnknown";
    }
}

std::string CartridgeName(int code)
{
    // Code 0, which stands for a cartridge without a name, falls outside the range; callers test
    // for it first and leave the name out.
    return code >= 1 && code <= 14 ? kCartridgeNames[code - 1] : "SuppliesStatusUnknown";
}

std::string PrintheadName(int code)
{
    return code >= 1 && code <= 10 ? kPrintheadNames[code - 1] : "SuppliesStatusUnknown";
}

// Keeps one entry per supply, in the order the supplies were first added. That order matters,
// because showStatus compares whole lists. A higher number counts as worse: states 5 and then 13
// for supply 1 leave a single entry with 13.
void AddSupply(std::vector<KLDMonitorSupplyStatus>& list, int status, int supply)
{
    for (KLDMonitorSupplyStatus& s : list) {
        if (s.supply == supply) {
            s.status = std::max(s.status, status);  // the worst state per supply wins
            return;
        }
    }
    // The entry takes the supply first and the status second, the reverse of the parameters.
    list.push_back({supply, status});
}

}  // namespace

KLDMonitor::KLDMonitor(CFDictionaryRef config, KLDPrinterConnectionProtocol* connection, KLDMonitorHost& host)
    : KLDMonitor(KLDMonitorConfig::FromDictionary(config), connection, host)
{
}

KLDMonitor::KLDMonitor(KLDMonitorConfig config, KLDPrinterConnectionProtocol* connection, KLDMonitorHost& host)
    : config_(std::move(config)), connection_(connection), host_(host)
{
    // The public name: the first print queue (in the printing system's
    // list) whose device URI is the printer's address.
    if (auto* transport = dynamic_cast<KLDTransport*>(connection_)) {
        // Only a KLDTransport can give an address. With another kind of connection, or none, the
        // public name stays unset and setPrinterName fills the field later.
        if (const std::optional<std::string> address = transport->deviceAddress()) {
            const std::vector<std::string> queues = KLDTransport::queueIDsForSystemURI(*address);
            if (!queues.empty())
                printerPublicName_ = queues.back();
        }
    }
    if (printerPublicName_)
        host_.setText(KLDMonitorHost::Field::name, *printerPublicName_);
}

KLDMonitor::~KLDMonitor()
{
    // The timer's callback holds this object's pointer, so a running timer has to end before the
    // object does. After stop() the flag is false and the timer is not stopped twice.
    if (started_)
        host_.stopTimer();
}

void KLDMonitor::start()
{
    if (started_)
        return;  // a second start would set up twice and add a second timer
    started_ = true;
    // Setup comes before the first poll because the device-ID checks and updates fail until it has
    // created the protocol data. Its result is not used; a failed setup shows up when the poll's
    // check fails.
    performConfigured(config_.setupSelector);
    host_.startTimer(config_.timerInterval, [this] { poll(); });
    // Polls at once, so the pane need not wait a whole timer interval for its first reading.
    poll();
}

// Ends polling and drops what was gathered. The protocol data must go too, since
// createProtocolData refuses to replace existing data and the setup of a later start() would fail.
void KLDMonitor::stop()
{
    if (started_)
        host_.stopTimer();
    started_ = false;
    protocolData_.reset();
    currentErrors_.clear();
    reportedErrors_.clear();
    cartridgesCurrent_.clear();
    printheadsCurrent_.clear();
    // The previous lists are emptied but stay set. After a restart, showStatus therefore compares
    // with an empty list and reports the first codes as a change, whereas the first round after
    // construction only draws.
    if (previousErrors_)
        previousErrors_->clear();
    if (cartridgesPrevious_)
        cartridgesPrevious_->clear();
    if (printheadsPrevious_)
        printheadsPrevious_->clear();
}

// One round: check, then update. A configuration without a reachability selector makes the check
// false, so the device counts as unreachable and no update runs. The pane's last status and
// supplies are left for the host to deal with.
void KLDMonitor::poll()
{
    if (!performConfigured(config_.reachabilitySelector)) {
        host_.deviceIsUnreachable();
        return;
    }
    performConfigured(config_.updateSelector);
}

bool KLDMonitor::performConfigured(const std::optional<std::string>& name)
{
    return name && performMethod(*name);
}

// Maps a selector name from the configuration to code. The two basic names are handled here; the
// rest goes to PerformDeviceIdMethod, which returns false for a name it does not know.
bool KLDMonitor::performMethod(const std::string& name)
{
    if (name == "doBasicCheck")
        return doBasicCheck();
    // The setup returns nothing, so it counts as done even when there was no connection to read
    // from.
    if (name == "doBasicSetup") {
        doBasicSetup();
        return true;
    }
    return PerformDeviceIdMethod(*this, name);
}

bool KLDMonitor::createProtocolData()
{
    // A second setup must not discard the parser's state and the supplies already prepared, so it
    // is refused and logged.
    if (protocolData_) {
        kld::KLDLog("KLDMonitorDeviceIdExtension: Protocol data already created.");
        return false;
    }
    protocolData_ = std::make_unique<KLDMonitorDeviceIdExtensionData>(config_);
    return true;
}

bool KLDMonitor::doBasicCheck()
{
    // Only asks whether the device delivers an ID; the text itself is neither parsed nor kept.
    return connection_ && connection_->deviceIDString().has_value();
}

void KLDMonitor::doBasicSetup()
{
    if (!connection_)
        return;
    // Shows what the connection knows about the model, and marks status and supplies as unknown
    // until an update has real values.
    setModelName(connection_->modelName());
    setPrinterName(connection_->modelDisplayName());
    host_.setText(KLDMonitorHost::Field::status, host_.localized("DeviceStatusUnknown"));
    host_.setText(KLDMonitorHost::Field::supplies, host_.localized("DeviceStatusUnknown"));
}

void KLDMonitor::setPrinterPublicName(std::optional<std::string> name)
{
    // Clearing the name leaves the shown text as it is, but lets the next setPrinterName write the
    // field again.
    printerPublicName_ = std::move(name);
    if (printerPublicName_)
        host_.setText(KLDMonitorHost::Field::name, *printerPublicName_);
}

void KLDMonitor::setPrinterName(const std::optional<std::string>& name)
{
    // The name of the print queue has priority; the device's own name is shown only when there is
    // none.
    if (!printerPublicName_)
        host_.setText(KLDMonitorHost::Field::name, name.value_or(""));
}

void KLDMonitor::setModelName(const std::optional<std::string>& name)
{
    std::string model = name.value_or("");
    // Over Bluetooth the model name is cut at the first "_bt" in any case, together with
    // everything behind it: "Model_BT 5" becomes "Model".
    if (connection_ && connection_->connectionType() == kConnectionBluetooth) {
        std::string lower = model;
        // The search runs on a lower-case copy so that the shown name keeps its case. Lowering
        // works byte by byte, so a position in the copy is valid in the original. The unsigned
        // char parameter matters, as std::tolower is undefined for negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t bt = lower.find("_bt");
        if (bt != std::string::npos)
            model.resize(bt);
    }
    host_.setText(KLDMonitorHost::Field::model, model);
}

void KLDMonitor::addStatusCode(int code)
{
    // Each code is kept once, at its first position. The order is meaningful: showDeviceStatus
    // takes its text from the first code that has a name, so callers add the more important codes
    // first.
    if (std::find(currentErrors_.begin(), currentErrors_.end(), code) == currentErrors_.end())
        currentErrors_.push_back(code);
}

void KLDMonitor::addSuppliesStatusForCartridge(int status, int cartridge)
{
    AddSupply(cartridgesCurrent_, status, cartridge);
}

void KLDMonitor::addSuppliesStatusForPrinthead(int status, int printhead)
{
    AddSupply(printheadsCurrent_, status, printhead);
}

// Closes a round: compares the gathered codes and supplies with those last shown, redraws what
// differs and empties the current lists for the next round. Every update has to end here, or its
// codes would run into the following round.
void KLDMonitor::showStatus()
{
    bool deviceChanged = false, cartridgesChanged = false, printheadsChanged = false;
    // An unset list means nothing was shown yet. That first round draws the pane but is not
    // reported as a change.
    if (!previousErrors_) {
        previousErrors_ = currentErrors_;
        showDeviceStatus();
    } else if (*previousErrors_ != currentErrors_) {  // the order counts
        // Must be stored before the call, because showDeviceStatus reads previousErrors_ and not
        // the current list.
        previousErrors_ = currentErrors_;
        showDeviceStatus();
        deviceChanged = true;
    }
    currentErrors_.clear();

    bool drawSupplies = false;
    if (!cartridgesPrevious_) {
        cartridgesPrevious_ = cartridgesCurrent_;
        drawSupplies = true;
    } else if (*cartridgesPrevious_ != cartridgesCurrent_) {
        cartridgesPrevious_ = cartridgesCurrent_;
        cartridgesChanged = drawSupplies = true;
    }
    if (!printheadsPrevious_) {
        printheadsPrevious_ = printheadsCurrent_;
        drawSupplies = true;
    } else if (*printheadsPrevious_ != printheadsCurrent_) {
        printheadsPrevious_ = printheadsCurrent_;
        printheadsChanged = drawSupplies = true;
    }
    // Cartridges and printheads share one text field, so a change in either redraws both, and only
    // once.
    if (drawSupplies)
        showSuppliesStatus();
    cartridgesCurrent_.clear();
    printheadsCurrent_.clear();

    // The host hears of changes last, when the pane already shows the new texts.
    if (deviceChanged || cartridgesChanged || printheadsChanged)
        host_.deviceStatusDidChange(deviceChanged, cartridgesChanged, printheadsChanged);
}

// Derives the status line and the alert from the codes in previousErrors_. Codes without an entry
// in the configuration are passed over.
void KLDMonitor::showDeviceStatus()
{
    criticalErrors_.clear();
    std::optional<std::string> text;
    for (int code : *previousErrors_) {
        const auto entry = config_.statusValues.find(code);
        if (entry == config_.statusValues.end())
            continue;
        // The first code with a name wins. With codes 256 and 3, where only 3 has a name, the line
        // shows the name of 3.
        if (!text && entry->second.name)
            text = host_.localized(*entry->second.name);
        // The presence of an alert message makes a code critical, even if its text is empty.
        if (entry->second.alertMsg)
            criticalErrors_.push_back(code);
    }
    host_.setText(KLDMonitorHost::Field::status, text.value_or(host_.localized("DeviceStatusUnknown")));
    if (!criticalErrors_.empty()) {
        // An alert is raised once per set of critical codes. If only other codes changed, an alert
        // closed in the meantime is not brought back.
        if (criticalErrors_ == reportedErrors_)
            return;
        reportedErrors_ = criticalErrors_;
        if (host_.alertIsVisible())
            host_.updateAlert();
        else
            host_.showAlert();
    } else {
        // Forgetting the reported codes lets the same error raise a new alert when it returns.
        reportedErrors_.clear();
        if (host_.alertIsVisible())
            host_.hideAlert();
    }
}

void KLDMonitor::showSuppliesStatus()
{
    // Appearance 1 is set by the "doSetupExWithDeviceId" setup.
    if (appearance_ == 1)
        showSuppliesStatusInkjets();
    else
        showSuppliesStatusDefault();
}

// Sums up the cartridges in one line about the worst state. Printheads play no part here.
void KLDMonitor::showSuppliesStatusDefault()
{
    int worst = 0, supply = 0;
    unsigned count = 1;
    for (const KLDMonitorSupplyStatus& s : *cartridgesPrevious_) {
        // The test for 0 lets the first entry in even when its own state is 0. A worse state
        // restarts the count, so count ends as the number of cartridges that share the worst
        // state.
        if (s.status > worst || worst == 0) {
            worst = s.status;
            supply = s.supply;
            count = 1;
        } else if (s.status == worst && s.supply != supply) {
            ++count;
        }
    }
    const std::string state = host_.localized(CartridgeStateText(worst));
    std::string line;
    // These states stand without a cartridge name or count: the good ones, the ones the table has
    // only the unknown text for, and those beyond the table.
    if (worst == 0 || worst == 1 || worst == 5 || worst == 8 || worst == 9 || worst == 11 || worst >= 16) {
        line = state;
    } else if (count == 1) {
        // With cartridge 1 in state 5 and cartridge 2 in state 14, worst is 14 and count is 1, so
        // the line is the cyan name, a dash and the missing text.
        line = supply != 0 ? host_.localized(CartridgeName(supply)) + " - " + state : state;
    } else if (numberOfCartridges_ != 2) {
        // Two missing cartridges on a device not set up as two-pen read "2" and the missing text;
        // on a two-pen device, a count above one means both, which has its own wording below.
        line = std::to_string(count) + " " + state;
    } else if (worst == 14) {
        line = host_.localized("SuppliesStatusBothCartridgesMissing");
    } else {
        line = host_.localized("SuppliesStatusBothCartridgeName") + " - " + state;
    }
    host_.setText(KLDMonitorHost::Field::supplies, line);
}

// Gives each supply that needs attention its own line, cartridges first, in the order they were
// added.
void KLDMonitor::showSuppliesStatusInkjets()
{
    int worst = 0;
    std::string text;
    const auto addLine = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    for (const KLDMonitorSupplyStatus& s : *cartridgesPrevious_) {
        worst = std::max(worst, s.status);
        // Unknown and good supplies get no line, but still count for the worst state above.
        if (s.status == 0 || s.status == 5)
            continue;
        const std::string state = host_.localized(InkjetCartridgeText(s.status));
        addLine(s.supply != 0 ? state + " - " + host_.localized(CartridgeName(s.supply)) : state);
    }
    for (const KLDMonitorSupplyStatus& s : *printheadsPrevious_) {
        worst = std::max(worst, s.status);
        if (s.status == 0 || s.status == 5)
            continue;
        addLine(host_.localized(InkjetPrintheadText(s.status)) + " - " + host_.localized(PrintheadName(s.supply)));
    }
    // With nothing to complain about, a single text stands for all supplies: unknown for 0, which
    // includes two empty lists, and good for 5.
    if (worst == 0 || worst == 5)
        text = host_.localized(InkjetCartridgeText(worst));
    host_.setText(KLDMonitorHost::Field::supplies, text);
}

}  // namespace kldclassic
