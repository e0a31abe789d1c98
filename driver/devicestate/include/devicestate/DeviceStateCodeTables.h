// The code tables of the device-state parsers: sorted (device code, status
// value) pairs, each with its size, and the letter-code tables of the older
// text status format.
#ifndef DEVICESTATE_DEVICESTATECODETABLES_H
#define DEVICESTATE_DEVICESTATECODETABLES_H

#include <trvutils/AQVString.h>

#include <cstdint>
#include <utility>

// Gives the device-state parsers their target values and the tables that lead from a printer's raw
// codes to them. A parser turns a field of the status string into a number, LookupInTable searches
// the chosen table for it by binary search, and the value found is stored in the result dictionary
// as a plain number. That search needs the entries in ascending code order and a size that belongs
// to the same table. The same code may mean different things in different tables, so the choice of
// table is part of a parser's set-up. The states are numbered explicitly because the number is
// what readers of the dictionary receive.
enum PrinterState : std::int32_t {
    kIdleState = 0,
    kBusyState = 1,
    kPrintingState = 2,
    kOffState = 3,
    kInternalPrintingState = 4,
    kCancelingState = 5,
    kIncompleteState = 6,
    kDryTimeWaitState = 7,
    kPenChangingState = 8,
    kOutOfPaperState = 9,
    kBannerEjectState = 10,
    kBannerMismatchState = 11,
    kPhotoTrayMismatchState = 12,
    kDuplexMismatchState = 13,
    kPaperJamState = 14,
    kCarriageStallState = 15,
    kPaperStallState = 16,
    kPenFailureState = 17,
    kHardErrorState = 18,
    kPoweringDownState = 19,
    kFrontPanelTestState = 20,
    kMissingCleanoutTrayState = 21,
    kOutputBinFullState = 22,
    kMediaSizeMismatchState = 23,
    kMediaDuplexBlockState = 24,
    kServiceStallState = 25,
    kOutOfInkState = 26,
    kLIOProtoErrorState = 27,
    kPumpStallState = 28,
    kTrayTwoMissingState = 29,
    kDuplexerMissingState = 30,
    kRearTrayMissingState = 31,
    kPenNotLatchedState = 32,
    kBatteryIsVeryLowState = 33,
    kWaxSpittoonFullState = 34,
    // The numbering jumps from 34 to 50 here, and 51 to 53, 61 and 62 have no name either. Code
    // that handles states cannot treat the range 0 to 78 as gapless.
    kOutputTrayClosed = 50,
    kManualFeedBlockState = 54,
    kRearFeedBlockState = 55,
    kTray2OutOfPaperState = 56,
    kTrayLockedState = 57,
    kNonQVInkState = 58,
    kPPCResumeState = 59,
    kMediaTypeMismatchState = 60,
    kPickMotorStallState = 63,
    kInkSupplyFailureState = 64,
    kIDSStartupRequiredState = 65,
    kIDSStartingUpState = 66,
    kCustomMediaMismatchState = 67,
    kPenCleaningState = 68,
    kPenCheckingState = 69,
    kInvalidDuplexerState = 70,
    kMechanicErrorState = 71,
    kIOInstallState = 72,
    kMediaUpsideDownState = 73,
    kAIOLanguageMenuState = 74,
    kDCProcessingState = 75,
    kMediaTooWideState = 76,
    kDCProcessingCancelingState = 77,
    kDCProcessingErrorState = 78,
};

// Only the numbers of these values are fixed.
enum IOState : std::int32_t {};
// With a fixed underlying type, an enum without enumerators can still hold any 32-bit value, so
// the tables can use plain numbers through a cast. Separate types keep a lid table from being
// passed where an ink level table is expected.
enum LidState : std::int32_t {};
enum InkLevel : std::int32_t {};
enum PenID : std::int32_t {};
// The pen colour numbers of printer information (0 kPenColorK ... 22
// kPenColorMK); 255 is no colour.
enum InkColorType : std::int32_t { kNoInkColor = 255 };

// The code comes first because LookupInTable orders and compares by the first member and returns a
// reference to the second.
template <class V>
using CodePair = std::pair<unsigned long long, V>;
// The first member is a pointer, so comparing it directly would compare addresses, not letters.
// LookupInTable takes a numeric code and does not fit these pairs; a search has to compare the
// text.
template <class V>
using LetterPair = std::pair<char const*, V>;

// The bound is not visible to includers, so sizeof cannot give the length and each table has a
// size beside it. It counts entries, not bytes: the search ends at table + size.
extern CodePair<LidState> const kALidStateMap[];
extern unsigned long long const kALidStateMapSize;
extern CodePair<IOState> const kAIOStateMap[];
extern unsigned long long const kAIOStateMapSize;
// The five ink level tables share one type, so the compiler does not notice when one is paired
// with the size of another.
extern CodePair<InkLevel> const kAPrevelInkLevelMap[];
extern unsigned long long const kAPrevelInkLevelMapSize;
extern CodePair<InkLevel> const kATavnikInkLevelMap[];
extern unsigned long long const kATavnikInkLevelMapSize;
extern CodePair<InkLevel> const kYordelInkLevelMap[];
extern unsigned long long const kYordelInkLevelMapSize;
extern CodePair<InkLevel> const kHalvernInkLevelMap[];
extern unsigned long long const kHalvernInkLevelMapSize;
extern CodePair<InkLevel> const kCorvelInkLevelMap[];
extern unsigned long long const kCorvelInkLevelMapSize;
extern CodePair<InkColorType> const kQuoltColorMap[];
extern unsigned long long const kQuoltColorMapSize;
extern CodePair<InkColorType> const kTavnikColorMap[];
extern unsigned long long const kTavnikColorMapSize;
extern CodePair<InkColorType> const kColorMap[];
extern unsigned long long const kColorMapSize;
extern CodePair<PrinterState> const kMawrenPrinterStateMap[];
extern unsigned long long const kMawrenPrinterStateMapSize;
extern CodePair<PrinterState> const kRev2ExtendedPrinterStateMap[];
extern unsigned long long const kRev2ExtendedPrinterStateMapSize;

// The dynamic counters' names by counter id.
extern CodePair<trvutils::AQVString> const kMawrenDynamicCounterInfoMap[];
// ADynamicCounterInfoParser uses the string found here as the dictionary key for the counter's
// value. An identifier without an entry is skipped, and parsing goes on after its record.
extern unsigned long long const kMawrenDynamicCounterInfoMapSize;

// Letter codes of the older text status format ("VSTATUS:"), sorted by code.
extern LetterPair<PenID> const kPenIDMap[];
extern unsigned long long const kPenIDMapSize;
extern LetterPair<InkColorType> const kPenTypeMap[];
extern unsigned long long const kPenTypeMapSize;
extern LetterPair<bool> const kFormFeedMap[];
extern unsigned long long const kFormFeedMapSize;
extern LetterPair<LidState> const kPenAccessDoorMap[];
extern unsigned long long const kPenAccessDoorMapSize;
extern LetterPair<bool> const kBannerLeverMap[];
extern unsigned long long const kBannerLeverMapSize;
// Black and colour have separate tables with the same value type, so a mix-up between them
// compiles.
extern LetterPair<InkLevel> const kBlackInkLevelMap[];
extern unsigned long long const kBlackInkLevelMapSize;
extern LetterPair<InkLevel> const kColorInkLevelMap[];
extern unsigned long long const kColorInkLevelMapSize;
extern LetterPair<bool> const kDuplexMap[];
extern unsigned long long const kDuplexMapSize;
extern LetterPair<bool> const kPhotoTrayMap[];
extern unsigned long long const kPhotoTrayMapSize;
// Leads to the same PrinterState numbers as the numeric state tables, so readers of the dictionary
// need not know which status format the printer used.
extern LetterPair<PrinterState> const kPrinterStateMap[];
extern unsigned long long const kPrinterStateMapSize;

#endif
