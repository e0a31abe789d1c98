/*
 * Turns the DMF status keys into the one event to report. RunCheckSequence walks the steps the
 * status itself lists; CheckPrinterAndSupplies weighs the printer state against the cartridge
 * checks and fills two events, one for the state and one for the supplies, which a later step may
 * report. The cartridge checks read their keys and let printer information build the event.
 * Readiness for the job also affects state names: while it is false, cancelling is shown as busy.
 */
#include <printerstatus/ADMFStatusInterpreter.h>

#include <printerstatus/IPrinterStatus.h>

#include <printerinfo/IPrinterInformation.h>
#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>
#include <trvutils/CFConversion.h>

using trvutils::AArray;
using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

constexpr int kNoInkSuppliesInstalledStatus = 80;
constexpr int kNoPrintCartridgesInstalledStatus = 81;
// Supplies events with these codes keep their type even when the printer state names no supplies
// failure; see CheckPrinterAndSupplies.
constexpr std::int32_t kSuppliesKeepTypeCodes[] = {20, 30};

// One key read through a fresh snapshot, or the default when absent.
template <class T>
T Read(IPrinterStatus* status, char const* key, T const& fallback)
{
    APrinterStatusSnapshot const snapshot = status->CreateSnapshot();
    return snapshot.TryGetValueForKey<T>(AQVString(key), fallback);
}

bool Exists(IPrinterStatus* status, char const* key)
{
    return status->CreateSnapshot().AttributeExists(AQVString(key));
}

template <class T>
T ReadPresent(IPrinterStatus* status, char const* key)
{
    // The temporary snapshot, and so its lock, lasts to the end of this statement, by which time
    // the value is converted.
    return status->CreateSnapshot().GetValueForKey<T>(AQVString(key));
}

bool IsType(APrinterStatusInfo const& event, int type)
{
    return event.GetEventType() == type;
}

}  // namespace

bool ADMFStatusInterpreter::IsPrinterReadyForJob()
{
    // Once true, the key is not read again and AdjustStateName no longer renames.
    if (printerReady_)
        return true;
    try {
        printerReady_ = Read<bool>(GetPrinterStatus(), "printer-ready-for-begin-job", true);
    } catch (...) {
        // An unreadable status counts as ready, so a failed read does not hold the job back.
        printerReady_ = true;
    }
    return printerReady_;
}

bool ADMFStatusInterpreter::ShouldContinueReportStatus()
{
    try {
        return Read<bool>(GetPrinterStatus(), "should-continue-report-status", false);
    } catch (...) {
        return false;
    }
}

AQVString ADMFStatusInterpreter::GetReportLevels()
{
    return Read<AQVString>(GetPrinterStatus(), "report-levels", AQVString());
}

void ADMFStatusInterpreter::AdjustStateName(AQVString& name)
{
    if (!printerReady_ && name == AQVString("kCancelingState"))
        name = AQVString("kBusyState");
}

APrinterStatusInfo ADMFStatusInterpreter::RunCheckSequence()
{
    APrinterStatusInfo result;
    APrinterStatusInfo supplies;
    IPrinterStatus* const status = GetPrinterStatus();
    AArray sequence;
    if (Exists(status, "check-sequence"))
        sequence = ReadPresent<AArray>(status, "check-sequence");
    if (sequence.GetCount() == 0)
        throw trvutils::AQVInternalException("Check sequence size is 0");
    for (unsigned long long i = 0; i < sequence.GetCount(); ++i) {
        try {
            AQVString step;
            trvutils::FromCFType(sequence.GetValue(i), &step);
            if (step == AQVString("kCheckPrinterAndSuppliesStatus")) {
                CheckPrinterAndSupplies(result, supplies);
                // An event that is neither normal nor a warning ends the sequence, as does the
                // cancelling error whatever its type, so later steps cannot overwrite it.
                if ((!IsType(result, kNormalEventType) && !IsType(result, kWarningEventType)) ||
                    result.GetErrorCode() == kCancelingError)
                    break;
            } else if (step == AQVString("kReportSuppliesStatus")) {
                // The supplies event is filled by kCheckPrinterAndSuppliesStatus, so that step has
                // to stand earlier in the list for this one to report it.
                if (supplies.GetErrorCode() != 0) {
                    result = supplies;
                    break;
                }
            } else {
                // Any other step is taken as a state name. kIdleState sets the idle event and lets
                // later steps replace it; another name is final.
                result = GetPrinterStateNameInfo(step);
                if (step != AQVString("kIdleState"))
                    break;
            }
        } catch (trvutils::AQVException const&) {
        }
    }
    return result;
}

void ADMFStatusInterpreter::CheckPrinterAndSupplies(APrinterStatusInfo& stateEvent, APrinterStatusInfo& suppliesEvent)
{
    AQVString const name = Read<AQVString>(GetPrinterStatus(), "printer-state", AQVString("kIdleState"));
    stateEvent = GetPrinterStateNameInfo(name);
    suppliesEvent = GetCartridgeStatusInfo();
    // Unless the printer state itself names a supplies failure, the supplies event is softened to
    // normal and does not displace the state. With kIdleState and a fatal supplies event of code
    // 25, the type becomes normal and stateEvent stays idle, while code 25 remains for
    // kReportSuppliesStatus to report. With code 20 the type stays and the event replaces
    // stateEvent.
    if (name != AQVString("kPenFailureState") && name != AQVString("kOutOfInkState") &&
        name != AQVString("kInkSupplyFailureState")) {
        std::int32_t const code = suppliesEvent.GetErrorCode();
        bool const keeps = code == kSuppliesKeepTypeCodes[0] || code == kSuppliesKeepTypeCodes[1];
        if (!keeps && !IsType(suppliesEvent, kWarningEventType))
            suppliesEvent.SetEventType(kNormalEventType);
    }
    if (!IsType(suppliesEvent, kNormalEventType) && !IsType(suppliesEvent, kWarningEventType))
        stateEvent = suppliesEvent;
}

APrinterStatusInfo ADMFStatusInterpreter::GetCartridgeStatusInfo()
{
    APrinterStatusInfo event;
    // The order is the priority: the first check that answers true has filled the event, and the
    // rest are not run. Unsupported cartridges come before missing ones, and missing ones before
    // errors.
    if (CheckUnsupportedCartridges(event) || CheckMissingCartridges(kPens, event) ||
        CheckMissingCartridges(kInkSupplies, event) || CheckCartridgeErrors(kPens, event) ||
        CheckCartridgeErrors(kInkSupplies, event))
        return event;
    return GetPrinterStateNameInfo(Read<AQVString>(GetPrinterStatus(), "printer-state", AQVString("kIdleState")));
}

bool ADMFStatusInterpreter::CheckMissingCartridges(int kind, APrinterStatusInfo& event)
{
    IPrinterStatus* const status = GetPrinterStatus();
    char const* const missingKey = kind == kPens ? "missing-pens" : "missing-supplies";
    char const* const countKey = kind == kPens ? "pens-count" : "supplies-count";
    try {
        if (!Exists(status, missingKey))
            return false;
        AArray const missing = ReadPresent<AArray>(status, missingKey);
        if (missing.GetCount() == 0)
            return false;
        // Having none of the kind installed is a printer state of its own: 4 missing of 4 gives
        // that state, while 1 of 4 goes on to an event naming the missing one.
        if (missing.GetCount() == ReadPresent<unsigned int>(status, countKey)) {
            event =
                GetPrinterStateInfo(kind == kPens ? kNoPrintCartridgesInstalledStatus : kNoInkSuppliesInstalledStatus);
            return true;
        }
        if (Read<bool>(status, "reserve-mode-supported", false)) {
            // With reserve mode a missing cartridge is an event only if printer information says
            // it is reported; false lets the later checks run.
            if (!GetPrinterInfo()->IsCartridgeInReserveModeReported())
                return false;
            event = GetPrinterInfo()->GetCartridgeEventByNames(
                GetCartridgeType(kind), AQVString("kCartridgeStateReserveMode_NotInstalled"), missing);
            return true;
        }
        event = GetPrinterInfo()->GetCartridgeEventByNames(GetCartridgeType(kind),
                                                           AQVString("kCartridgeStateNotInstalled"), missing);
        return true;
    } catch (trvutils::AQVException const&) {
        return false;
    }
}

bool ADMFStatusInterpreter::CheckCartridgeErrors(int kind, APrinterStatusInfo& event)
{
    IPrinterStatus* const status = GetPrinterStatus();
    char const* const errorKey = kind == kPens ? "pens-error" : "supplies-error";
    try {
        if (!Exists(status, errorKey))
            return false;
        ADictionary const error = ReadPresent<ADictionary>(status, errorKey);
        // Without a state there is no event to look up; the colors are optional and stay an empty
        // array.
        if (!error.ContainsKey(AQVString("state")))
            return false;
        AQVString state;
        error.GetData(AQVString("state"), &state);
        AArray colors;
        if (error.ContainsKey(AQVString("colors")))
            error.GetData(AQVString("colors"), &colors);
        event = GetPrinterInfo()->GetCartridgeEventByNames(GetCartridgeType(kind), state, colors);
        return true;
    } catch (trvutils::AQVException const&) {
        return false;
    }
}

bool ADMFStatusInterpreter::CheckUnsupportedCartridges(APrinterStatusInfo& event)
{
    IPrinterStatus* const status = GetPrinterStatus();
    try {
        if (!Exists(status, "unsupported-cartridges"))
            return false;
        AArray const unsupported = ReadPresent<AArray>(status, "unsupported-cartridges");
        if (unsupported.GetCount() == 0)
            return false;
        event = GetPrinterInfo()->GetCartridgeEventByNames(
            GetCartridgeType(kInkSupplies), AQVString("kCartridgeStateNotSupportedBySoftware"), unsupported);
        return true;
    } catch (trvutils::AQVException const&) {
        return false;
    }
}

AQVString ADMFStatusInterpreter::GetCartridgeType(int kind)
{
    return Read<AQVString>(GetPrinterStatus(), kind == kPens ? "pens-type" : "supplies-type",
                           AQVString("kCartridgeTypeInvalid"));
}
