/*
 * Translates between the integer values of the printer status enums and their text tag names: both
 * ways for five of them, from name to value only for status errors and event types. Each enum has
 * one array whose order fixes the numbers. An accessor turns that array into a lookup table on its
 * first call, and the public functions hand it their argument with the text for a failure. A
 * lookup that finds nothing throws AQVNotFoundException. Pen configuration names are handled
 * apart: they map to hand-numbered ink group values, and an unknown name gives 0 instead of an
 * exception.
 */
#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AQVException.h>

#include <map>

using trvutils::AQVNotFoundException;
using trvutils::AQVString;

namespace {

// One enum's names in value order, starting at 0 without gaps.
struct NameList {
    char const* const* names;
    int count;
};

// The position is the value, counted along each row and then down: kPenColorK is 0, kPenColorCMY
// is 7, kPenColorPK is 17 and kPenColorMK is 22. Inserting or sorting entries would renumber all
// that follow, so a new name belongs at the end.
char const* const kInkColorNames[] = {
    "kPenColorK",    "kPenColorC",   "kPenColorM",      "kPenColorY",      "kPenColorLowC",     "kPenColorLowM",
    "kPenColorLowY", "kPenColorCMY", "kPenColorCCMMY",  "kPenColorKCM",    "kPenColorGZ",       "kPenColorBCM",
    "kPenColorLowG", "kPenColorG",   "kPenColorKC",     "kPenColorMY",     "kPenColorLowCLowM", "kPenColorPK",
    "kPenColorKY",   "kPenColorCM",  "kPenColorKCMYPK", "kPenColorSilver", "kPenColorMK",
};

// Value 0 is a real entry here, so looking up 0 answers "kCartridgeTypeInvalid" and does not
// throw.
char const* const kCartridgeTypeNames[] = {
    "kCartridgeTypeInvalid",
    "kCartridgeTypeInkSupply",
    "kCartridgeTypePrintHead",
    "kCartridgeTypeComboPen",
};

// Runs from 0 to 32. Several names differ only in a word such as Intro or NonQV, so take care to
// keep the order: kCartridgeStateLowOnInk is 14, kCartridgeStateIntroLowOnInk is 19.
char const* const kCartridgeStateNames[] = {
    "kCartridgeStateNormal",
    "kCartridgeStateBad",
    "kCartridgeStateNotInstalled",
    "kCartridgeStateGenuineQVInstalled",
    "kCartridgeStateNonQVInstalled",
    "kCartridgeStateNearExpiration",
    "kCartridgeStateExpired",
    "kCartridgeStateWrongPart",
    "kCartridgeStateIncorrectlyInstalled",
    "kCartridgeStateWrongRegion",
    "kCartridgeStateWrongHostID",
    "kCartridgeStateNotSupportedBySoftware",
    "kCartridgeStateWrongSlot",
    "kCartridgeStatePreviouslyUsedQVInstalled",
    "kCartridgeStateLowOnInk",
    "kCartridgeStateVeryLowOnInk",
    "kCartridgeStateOutOfInk",
    "kCartridgeStateQVInkDepleted",
    "kCartridgeStateNonQVInkDepleted",
    "kCartridgeStateIntroLowOnInk",
    "kCartridgeStateIntroVeryLowOnInk",
    "kCartridgeStateIntroOutOfInk",
    "kCartridgeStateGenuineIntroQVInstalled",
    "kCartridgeStateLowInkWarningFirst",
    "kCartridgeStateLowInkWarningSecond",
    "kCartridgeStateLowInkWarningThird",
    "kCartridgeStateLowInkWarningFourth",
    "kCartridgeStateMissing",
    "kCartridgeStateReserveMode_ReplaceRequired",
    "kCartridgeStateReserveMode_MidJob",
    "kCartridgeStateReserveMode_Info",
    "kCartridgeStateReserveMode_MaxDPI",
    "kCartridgeStateReserveMode_NotInstalled",
};

// Read across, not down: kCommunicationTimeoutError is 1 and kCommunicationFailedError is 2.
char const* const kInternalErrorNames[] = {
    "kNoQVInternalError",        "kCommunicationTimeoutError",
    "kCommunicationFailedError", "kDuplexerMissingError",
    "kOpenFailedError",          "kCustomMediaSizeNotSupportedError",
    "kBadCustomMediaSizeError",  "kOpeningPrinterConnectionInternalError",
};

char const* const kEventTypeNames[] = {
    "kInvalidEventType", "kNormalEventType",      "kInformationalEventType",
    "kWarningEventType", "kRecoverableEventType", "kFatalEventType",
};

// The numbers are local to this table. A paper jam is 6 here but 14 as a printer state, so a value
// must go back to the table it came from.
char const* const kStatusErrorNames[] = {
    "kNoError",
    "kOutOfPaperError",
    "kResetError",
    "kBannerMismatchError",
    "kPhotoTrayMismatchError",
    "kDuplexMismatchError",
    "kPaperJamError",
    "kPenError",
    "kHardError",
    "kCleanoutTrayError",
    "kInkOutError",
    "kCoverOpenError",
    "kCancelingError",
    "kTurningOffError",
    "kPenChangingError",
    "kMediaSizeError",
    "kMediaTypeError",
    "kDuplexerError",
    "kBatteryError",
    "kSpittoonError",
    "kReserveModeError",
    "kAlignmentError",
    "kAerosolMaintenanceError",
    "kWriteTimeoutError",
    "kWriteFailedError",
    "kInkLowError",
    "kBadPenError",
    "kMissingPenError",
    "kOfflineError",
    "kDeviceAlertError",
    "kCartridgeNotSupportedError",
};

// Suffixes are mixed (State, MetaState, Status, and none in kOutputTrayClosed) and belong to the
// name, so they can't be added or stripped by rule.
char const* const kPrinterStateNames[] = {
    "kIdleState",
    "kBusyState",
    "kPrintingState",
    "kOffState",
    "kInternalPrintingState",
    "kCancelingState",
    "kIncompleteState",
    "kDryTimeWaitState",
    "kPenChangingState",
    "kOutOfPaperState",
    "kBannerEjectState",
    "kBannerMismatchState",
    "kPhotoTrayMismatchState",
    "kDuplexMismatchState",
    "kPaperJamState",
    "kCarriageStallState",
    "kPaperStallState",
    "kPenFailureState",
    "kHardErrorState",
    "kPoweringDownState",
    "kFrontPanelTestState",
    "kMissingCleanoutTrayState",
    "kOutputBinFullState",
    "kMediaSizeMismatchState",
    "kMediaDuplexBlockState",
    "kServiceStallState",
    "kOutOfInkState",
    "kLIOProtoErrorState",
    "kPumpStallState",
    "kTrayTwoMissingState",
    "kDuplexerMissingState",
    "kRearTrayMissingState",
    "kPenNotLatchedState",
    "kBatteryIsVeryLowState",
    "kWaxSpittoonFullState",
    "kDisconnectedMetaState",
    "kPenSupplyMissingMetaState",
    "kInkLowMetaState",
    "kInkOutMetaState",
    "kPageProtectNeededMetaState",
    "kOutOfMemoryMetaState",
    "kOffLineMetaState",
    "kResettingMetaState",
    "kNeedsAttentionMetaState",
    "kReserveModePrintingMetaState",
    "kAlignmentNeededMetaState",
    "kWaxSpittoonAlmostFullMetaState",
    "kBatteryUnknownMetaState",
    "kBatteryFaultyMetaState",
    "kAerosolAttentionRequiredState",
    "kOutputTrayClosed",
    "kTonerOutMissingMetaState",
    "kLaserPaperJamState",
    "kFatalOffLineMetaState",
    "kManualFeedBlockState",
    "kRearFeedBlockState",
    "kTray2OutOfPaperState",
    "kTrayLockedState",
    "kNonQVInkState",
    "kPPCResumeState",
    "kMediaTypeMismatchState",
    "kNeedsAttentionState",
    "kTonerLowMetaState",
    "kPickMotorStallState",
    "kInkSupplyFailureState",
    "kIDSStartupRequiredState",
    "kIDSStartingUpState",
    "kCustomMediaMismatchState",
    "kPenCleaningState",
    "kPenCheckingState",
    "kInvalidDuplexerState",
    "kMechanicErrorState",
    "kIOInstallState",
    "kMediaUpsideDownState",
    "kAIOLanguageMenuState",
    "kDCProcessingState",
    "kMediaTooWideState",
    "kDCProcessingCancelingState",
    "kDCProcessingErrorState",
    "kCoverOpenStatus",
    "kNoInkSuppliesInstalledStatus",
    "kNoPrintCartridgesInstalledStatus",
    "kDefectiveBlackPen1PenStatus",
    "kDefectiveBlackPen2PenStatus",
    "kDefectiveColorPen1PenStatus",
    "kDefectiveColorPen2PenStatus",
    "kInkSupplyCoverOpenStatus",
    "kWarmUpState",
    "kOtherState",
    "kUnknownState",
    "kOpenSpecialTrayErrorState",
    "kCloseSpecialTrayErrorState",
    "kCDTrayMisalignedErrorState",
    "kCDCarrierNotEngagedErrorState",
    "kCDMissingErrorState",
    "kCDUpsideDownErrorState",
    "kCDMediaSizeMismatchErrorState",
    "kCDNotPrintableErrorState",
    "kCDMediaLoadErrorState",
    "kCDManualLoadRequiredErrorState",
    "kDeviceStoppedState",
    "kDeviceSleepingState",
    "kDeviceCalibratingState",
    "kDeviceInitializingState",
    "kDevicePausedState",
    "kDuplexNotSupportedState",
    "kPhotoTrayEngageFailedState",
    "kPhotoTrayDisengageFailedState",
    "kInvalidPaperSourceState",
    "kLOIDSensorBlockedState",
    "kLOIDAerosolFailureState",
    "kLOIDElectricFailureState",
    "kGeneralErrorState",
    "kDiaperAlmostFullState",
    "kDiaperFullState",
    "kRealTimeClockFailureState",
    "kIncorrectPensForBorderlessPrintingState",
    "kNoPenInstalledStatus",
    "kInkSystemFailureStatus",
    "kReportingDebugMessageState",
    "kReportingInfoMessageState",
    "kReportingWarningMessageState",
    "kReportingErrorMessageState",
    "kReportingFatalMessageState",
};

// A count that changes stops the build. That catches a lost entry, and also a lost comma, since
// two neighbouring string literals would silently join into one and shift each later value down by
// one. Two swapped names keep the count and pass, so order has to be checked by eye. When an entry
// is added on purpose, the number here goes up with it.
static_assert(sizeof kInkColorNames / sizeof *kInkColorNames == 23);
static_assert(sizeof kCartridgeStateNames / sizeof *kCartridgeStateNames == 33);
static_assert(sizeof kStatusErrorNames / sizeof *kStatusErrorNames == 31);
static_assert(sizeof kPrinterStateNames / sizeof *kPrinterStateNames == 124);

// Both directions of one table, built once (function-local statics are
// initialised once even under concurrent first use) and read-only after.
class TagTable {
public:
    // Taking the array by reference lets the compiler deduce N, so the length can't disagree with
    // the data; a plain pointer would not compile here.
    template <std::size_t N>
    explicit TagTable(char const* const (&names)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            // emplace leaves an existing key alone. Should a name appear twice in an array, both
            // values would still give that name, but the name would give only the first, lower
            // value.
            byValue_.emplace(static_cast<int>(i), AQVString(names[i]));
            byName_.emplace(AQVString(names[i]), static_cast<int>(i));
        }
    }

    // Hands out a reference into the map, with no copy. It stays valid because map nodes don't
    // move and the tables are const statics that live until the program's static objects are
    // destroyed. Negative values and values past the end both end in the exception.
    AQVString const& Name(int value, char const* message) const
    {
        auto it = byValue_.find(value);
        // Checked before the iterator is used, since dereferencing end() is undefined behaviour.
        // The caller supplies the message because the table doesn't know which enum it holds.
        if (it == byValue_.end())
            throw AQVNotFoundException(message);
        return it->second;
    }

    // The reverse of Name: for names without duplicates, Value(Name(v)) gives v again. There is no
    // default value, as 0 is a valid answer in each table.
    int Value(AQVString const& name, char const* message) const
    {
        auto it = byName_.find(name);
        if (it == byName_.end())
            throw AQVNotFoundException(message);
        return it->second;
    }

private:
    // Two maps hold the same pairs, so that either direction is a keyed search and not a scan of
    // the names.
    std::map<int, AQVString> byValue_;
    std::map<AQVString, int> byName_;
};

// Building the table inside the function, not at namespace scope, means a caller running during
// the static initialisation of another source file still gets a finished table. The other
// accessors follow the same pattern.
TagTable const& InkColors()
{
    static TagTable const table(kInkColorNames);
    return table;
}
TagTable const& CartridgeTypes()
{
    static TagTable const table(kCartridgeTypeNames);
    return table;
}
TagTable const& CartridgeStates()
{
    static TagTable const table(kCartridgeStateNames);
    return table;
}
TagTable const& InternalErrors()
{
    static TagTable const table(kInternalErrorNames);
    return table;
}
TagTable const& PrinterStates()
{
    static TagTable const table(kPrinterStateNames);
    return table;
}
TagTable const& StatusErrors()
{
    static TagTable const table(kStatusErrorNames);
    return table;
}
TagTable const& EventTypes()
{
    static TagTable const table(kEventTypeNames);
    return table;
}

}  // namespace

// The returned reference points into the shared table, so callers need not free it or copy it. For
// example, 7 gives "kPenColorCMY", while 23 is one past the end and throws.
AQVString const& InkColorTypeToTagName(int value)
{
    return InkColors().Name(value, "Invalid (not mapped to tag name) InkColorType value");
}
AQVString const& CartridgeStateToTagName(int value)
{
    return CartridgeStates().Name(value, "Invalid (not mapped to tag name) CartridgeState value");
}
AQVString const& CartridgeTypeToTagName(int value)
{
    return CartridgeTypes().Name(value, "Invalid (not mapped to tag name) CartridgeType value");
}
AQVString const& QVInternalErrorToTagName(int value)
{
    return InternalErrors().Name(value, "Invalid (not mapped to tag name) QVInternalError value");
}
AQVString const& PrinterStateToTagName(int value)
{
    return PrinterStates().Name(value, "Invalid (not mapped to tag name) PrinterState value");
}

// Takes the full name with its prefix: "kPenColorK" gives 0. A failure here says "enum value"
// where the opposite direction says "tag name", so the message shows which way the lookup went.
int TagNameToInkColorType(AQVString const& name)
{
    return InkColors().Value(name, "Invalid (not mapped to enum value) InkColorType value name");
}
int TagNameToCartridgeState(AQVString const& name)
{
    return CartridgeStates().Value(name, "Invalid (not mapped to enum value) CartridgeState value name");
}
int TagNameToCartridgeType(AQVString const& name)
{
    return CartridgeTypes().Value(name, "Invalid (not mapped to enum value) CartridgeType value name");
}
int TagNameToQVInternalError(AQVString const& name)
{
    return InternalErrors().Value(name, "Invalid (not mapped to enum value) QVInternalError value name");
}
int TagNameToPrinterState(AQVString const& name)
{
    return PrinterStates().Value(name, "Invalid (not mapped to enum value) PrinterState value name");
}
// Uses the error table, not the printer state one: "kOutOfPaperError" gives 1, while
// "kOutOfPaperState" is not a key here and throws.
int TagNameToStatusError(AQVString const& name)
{
    return StatusErrors().Value(name, "Invalid (not mapped to enum value) StatusError value name");
}
int TagNameToStatusEventType(AQVString const& name)
{
    return EventTypes().Value(name, "Invalid (not mapped to enum value) StatusEventType value name");
}

// Mostly a sum of one number per ink group: black 1, color 2, photo 4, gray 8, blue 16. So
// "color-blue-black" is 2 + 16 + 1 = 19 and "photo-and-gray" is 4 + 8 = 12. The exception is
// "black-and-colorCCMMY", which is 6, the same as "color-and-photo". The number therefore can't be
// worked out from the name alone, nor turned back into a single name.
int GetPenConfigurationInkGroups(AQVString const& name)
{
    static std::map<AQVString, int> const groups = {
        {"black-only", 1},      {"color-only", 2},       {"black-and-color", 3},      {"photo-only", 4},
        {"photo-and-black", 5}, {"color-and-photo", 6},  {"black-and-colorCCMMY", 6}, {"color-photo-black", 7},
        {"gray-only", 8},       {"color-and-gray", 10},  {"photo-and-gray", 12},      {"color-photo-gray", 14},
        {"blue-only", 16},      {"blue-and-black", 17},  {"color-and-blue", 18},      {"color-blue-black", 19},
        {"blue-and-gray", 24},  {"color-blue-gray", 26},
    };
    // No entry has the value 0, so a caller can tell an unknown name from a known one without
    // catching anything. find is used because operator[] would insert, and the map is const.
    auto it = groups.find(name);
    return it == groups.end() ? 0 : it->second;
}
