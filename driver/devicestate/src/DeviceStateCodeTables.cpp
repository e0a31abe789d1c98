/*
 * Constant tables that translate the codes in a device-state string into the values the rest of
 * the program uses. Some are keyed by number, for fields read as digits or bits, others by short
 * letter codes. The parser factories pass a table and its size to a mapping parser, so two
 * families can read the same field and differ only in the table. Each table lists its codes in
 * ascending order, capitals before small letters, and no code occurs twice in one table.
 */
#include <devicestate/DeviceStateCodeTables.h>

#include <iterator>

using trvutils::AQVString;

namespace {

// The cast lets a row give an enum value by its number, which the enum type would not accept
// directly.
template <class V>
constexpr CodePair<V> P(unsigned long long code, int value)
{
    return {code, static_cast<V>(value)};
}

}  // namespace

// Pastes "Size" onto the table's name, so kALidStateMap gets kALidStateMapSize. It must follow the
// table in this file, because std::size needs the complete array type. Table and size are const
// and therefore local to a file unless an extern declaration comes first.
#define TABLE_SIZE(table) unsigned long long const table##Size = std::size(table)

// Read from a single hexadecimal digit for both the pen lid and the ink supply lid. Only 0, 8 and
// 9 have an entry.
CodePair<LidState> const kALidStateMap[] = {P<LidState>(0, 0), P<LidState>(8, 1), P<LidState>(9, 2)};
TABLE_SIZE(kALidStateMap);

// Codes 0 to 9 keep their number, but 15 becomes 10: the digit "F" gives state 10, while "A" to
// "E" have no entry.
CodePair<IOState> const kAIOStateMap[] = {
    P<IOState>(0, 0), P<IOState>(1, 1), P<IOState>(2, 2), P<IOState>(3, 3), P<IOState>(4, 4),   P<IOState>(5, 5),
    P<IOState>(6, 6), P<IOState>(7, 7), P<IOState>(8, 8), P<IOState>(9, 9), P<IOState>(15, 10),
};
TABLE_SIZE(kAIOStateMap);

// Level 1 is left out: code 1 gives 2 and code 4 gives 5. The field that uses this table is three
// bits wide, so codes 5 to 7 can arrive without having an entry.
CodePair<InkLevel> const kAPrevelInkLevelMap[] = {
    P<InkLevel>(0, 0), P<InkLevel>(1, 2), P<InkLevel>(2, 3), P<InkLevel>(3, 4), P<InkLevel>(4, 5),
};
TABLE_SIZE(kAPrevelInkLevelMap);

// Holds the same pairs as kAPrevelInkLevelMap, but serves the shorter Tavnik record, so either can
// change alone.
CodePair<InkLevel> const kATavnikInkLevelMap[] = {
    P<InkLevel>(0, 0), P<InkLevel>(1, 2), P<InkLevel>(2, 3), P<InkLevel>(3, 4), P<InkLevel>(4, 5),
};
TABLE_SIZE(kATavnikInkLevelMap);

// Covers all eight values of the three-bit level field. Codes 0 to 3 fall together on level 0, and
// codes 4 to 7 give 1 to 4.
CodePair<InkLevel> const kYordelInkLevelMap[] = {
    P<InkLevel>(0, 0), P<InkLevel>(1, 0), P<InkLevel>(2, 0), P<InkLevel>(3, 0),
    P<InkLevel>(4, 1), P<InkLevel>(5, 2), P<InkLevel>(6, 3), P<InkLevel>(7, 4),
};
TABLE_SIZE(kYordelInkLevelMap);

// Differs from kYordelInkLevelMap in code 4 alone, which gives 0 here and 1 there.
CodePair<InkLevel> const kHalvernInkLevelMap[] = {
    P<InkLevel>(0, 0), P<InkLevel>(1, 0), P<InkLevel>(2, 0), P<InkLevel>(3, 0),
    P<InkLevel>(4, 0), P<InkLevel>(5, 2), P<InkLevel>(6, 3), P<InkLevel>(7, 4),
};
TABLE_SIZE(kHalvernInkLevelMap);

// Differs from kYordelInkLevelMap in code 3 alone, which gives 6 here and 0 there.
CodePair<InkLevel> const kCorvelInkLevelMap[] = {
    P<InkLevel>(0, 0), P<InkLevel>(1, 0), P<InkLevel>(2, 0), P<InkLevel>(3, 6),
    P<InkLevel>(4, 1), P<InkLevel>(5, 2), P<InkLevel>(6, 3), P<InkLevel>(7, 4),
};
TABLE_SIZE(kCorvelInkLevelMap);

// Used in place of kColorMap for the same six-bit field. Codes 14 and 15 give 18 and 19 here, but
// 14 and 15 in kColorMap; codes such as 2 and 3 have no entry at all.
CodePair<InkColorType> const kQuoltColorMap[] = {
    P<InkColorType>(0, 255), P<InkColorType>(1, 0),   P<InkColorType>(4, 1),   P<InkColorType>(5, 2),
    P<InkColorType>(6, 3),   P<InkColorType>(14, 18), P<InkColorType>(15, 19),
};
TABLE_SIZE(kQuoltColorMap);

// Codes 5 to 8 repeat the colours of 1 to 4, so the colour alone does not tell code 1 from code 5.
// The Tavnik records also store the same four bits as the id, which keeps the two apart. Codes 9
// to 15 have no entry.
CodePair<InkColorType> const kTavnikColorMap[] = {
    P<InkColorType>(0, 255), P<InkColorType>(1, 0), P<InkColorType>(2, 1), P<InkColorType>(3, 2), P<InkColorType>(4, 3),
    P<InkColorType>(5, 0),   P<InkColorType>(6, 1), P<InkColorType>(7, 2), P<InkColorType>(8, 3),
};
TABLE_SIZE(kTavnikColorMap);

// A 6-bit colour code; codes without a colour give 255.
CodePair<InkColorType> const kColorMap[] = {
    P<InkColorType>(0, 255),  P<InkColorType>(1, 0),    P<InkColorType>(2, 7),    P<InkColorType>(3, 9),
    P<InkColorType>(4, 1),    P<InkColorType>(5, 2),    P<InkColorType>(6, 3),    P<InkColorType>(7, 4),
    P<InkColorType>(8, 5),    P<InkColorType>(9, 6),    P<InkColorType>(10, 10),  P<InkColorType>(11, 11),
    P<InkColorType>(12, 8),   P<InkColorType>(13, 10),  P<InkColorType>(14, 14),  P<InkColorType>(15, 15),
    P<InkColorType>(16, 16),  P<InkColorType>(17, 12),  P<InkColorType>(18, 13),  P<InkColorType>(19, 17),
    P<InkColorType>(20, 255), P<InkColorType>(21, 255), P<InkColorType>(22, 255), P<InkColorType>(23, 255),
    P<InkColorType>(24, 255), P<InkColorType>(25, 255), P<InkColorType>(26, 255), P<InkColorType>(27, 255),
    P<InkColorType>(28, 255), P<InkColorType>(29, 255), P<InkColorType>(30, 255), P<InkColorType>(31, 255),
    P<InkColorType>(32, 20),  P<InkColorType>(33, 21),  P<InkColorType>(34, 255), P<InkColorType>(35, 255),
    P<InkColorType>(36, 255), P<InkColorType>(37, 255), P<InkColorType>(38, 255), P<InkColorType>(39, 22),
    P<InkColorType>(40, 255), P<InkColorType>(41, 255), P<InkColorType>(42, 255), P<InkColorType>(43, 255),
    P<InkColorType>(44, 255), P<InkColorType>(45, 255), P<InkColorType>(46, 255), P<InkColorType>(47, 255),
    P<InkColorType>(48, 255), P<InkColorType>(49, 255), P<InkColorType>(50, 255), P<InkColorType>(51, 255),
    P<InkColorType>(52, 255), P<InkColorType>(53, 255), P<InkColorType>(54, 255), P<InkColorType>(55, 255),
    P<InkColorType>(56, 255), P<InkColorType>(57, 255), P<InkColorType>(58, 255), P<InkColorType>(59, 255),
    P<InkColorType>(60, 255), P<InkColorType>(61, 255), P<InkColorType>(62, 255), P<InkColorType>(63, 255),
};
// With rows for 0 to 63 the table covers every six-bit code, so a lookup from such a field always
// finds one. It cannot be reversed: codes 10 and 13 both give 10.
TABLE_SIZE(kColorMap);

// Looked up with two hexadecimal digits: "18" is 24, the last row, and gives
// kMediaSizeMismatchState. Higher codes have no entry.
CodePair<PrinterState> const kMawrenPrinterStateMap[] = {
    P<PrinterState>(0, kIdleState),
    P<PrinterState>(1, kBusyState),
    P<PrinterState>(2, kPrintingState),
    P<PrinterState>(3, kOffState),
    P<PrinterState>(4, kInternalPrintingState),
    P<PrinterState>(5, kCancelingState),
    P<PrinterState>(6, kIncompleteState),
    P<PrinterState>(7, kDryTimeWaitState),
    P<PrinterState>(8, kPenChangingState),
    P<PrinterState>(9, kOutOfPaperState),
    P<PrinterState>(10, kBannerEjectState),
    P<PrinterState>(11, kBannerMismatchState),
    P<PrinterState>(12, kPhotoTrayMismatchState),
    P<PrinterState>(13, kDuplexMismatchState),
    P<PrinterState>(14, kPaperJamState),
    P<PrinterState>(15, kCarriageStallState),
    P<PrinterState>(16, kPaperStallState),
    P<PrinterState>(17, kPenFailureState),
    P<PrinterState>(18, kHardErrorState),
    P<PrinterState>(19, kPoweringDownState),
    P<PrinterState>(20, kFrontPanelTestState),
    P<PrinterState>(21, kMissingCleanoutTrayState),
    P<PrinterState>(22, kBatteryIsVeryLowState),
    P<PrinterState>(23, kWaxSpittoonFullState),
    P<PrinterState>(24, kMediaSizeMismatchState),
};
TABLE_SIZE(kMawrenPrinterStateMap);

// Codes 0 to 34 are the state of the same number.
CodePair<PrinterState> const kRev2ExtendedPrinterStateMap[] = {
    P<PrinterState>(0, 0),
    P<PrinterState>(1, 1),
    P<PrinterState>(2, 2),
    P<PrinterState>(3, 3),
    P<PrinterState>(4, 4),
    P<PrinterState>(5, 5),
    P<PrinterState>(6, 6),
    P<PrinterState>(7, 7),
    P<PrinterState>(8, 8),
    P<PrinterState>(9, 9),
    P<PrinterState>(10, 10),
    P<PrinterState>(11, 11),
    P<PrinterState>(12, 12),
    P<PrinterState>(13, 13),
    P<PrinterState>(14, 14),
    P<PrinterState>(15, 15),
    P<PrinterState>(16, 16),
    P<PrinterState>(17, 17),
    P<PrinterState>(18, 18),
    P<PrinterState>(19, 19),
    P<PrinterState>(20, 20),
    P<PrinterState>(21, 21),
    P<PrinterState>(22, 22),
    P<PrinterState>(23, 23),
    P<PrinterState>(24, 24),
    P<PrinterState>(25, 25),
    P<PrinterState>(26, 26),
    P<PrinterState>(27, 27),
    P<PrinterState>(28, 28),
    P<PrinterState>(29, 29),
    P<PrinterState>(30, 30),
    P<PrinterState>(31, 31),
    P<PrinterState>(32, 32),
    P<PrinterState>(33, 33),
    P<PrinterState>(34, 34),
    P<PrinterState>(35, kOutputTrayClosed),
    P<PrinterState>(36, kManualFeedBlockState),
    P<PrinterState>(37, kRearFeedBlockState),
    P<PrinterState>(38, kTray2OutOfPaperState),
    P<PrinterState>(39, kTrayLockedState),
    P<PrinterState>(40, kNonQVInkState),
    P<PrinterState>(41, kPPCResumeState),
    P<PrinterState>(42, kMediaTypeMismatchState),
    P<PrinterState>(43, kCustomMediaMismatchState),
    P<PrinterState>(44, kPenCleaningState),
    P<PrinterState>(45, kPenCheckingState),
    P<PrinterState>(46, kInvalidDuplexerState),
    P<PrinterState>(47, kPickMotorStallState),
    P<PrinterState>(48, kMechanicErrorState),
    P<PrinterState>(49, kInkSupplyFailureState),
    P<PrinterState>(50, kIDSStartupRequiredState),
    P<PrinterState>(51, kIDSStartingUpState),
    P<PrinterState>(52, kIOInstallState),
    P<PrinterState>(53, kMediaUpsideDownState),
    P<PrinterState>(54, kAIOLanguageMenuState),
    P<PrinterState>(55, kDCProcessingState),
    P<PrinterState>(56, kMediaTooWideState),
    P<PrinterState>(57, kDCProcessingCancelingState),
    P<PrinterState>(58, kDCProcessingErrorState),
    P<PrinterState>(59, kPrintingState),
    P<PrinterState>(60, kPrintingState),
    P<PrinterState>(61, kPrintingState),
    P<PrinterState>(62, kPrintingState),
};
// The field is two hexadecimal digits, so "23" is code 35 and gives kOutputTrayClosed. Codes 59 to
// 62 all give kPrintingState, so they cannot be told apart after the lookup. Codes from 63 up have
// no entry.
TABLE_SIZE(kRev2ExtendedPrinterStateMap);

// Here the result is a text and not an enum, so the counter parser can report a counter by name.
CodePair<AQVString> const kMawrenDynamicCounterInfoMap[] = {
    {200, AQVString("battery-charge-condition")},
    {201, AQVString("battery-level-trigger")},
    {202, AQVString("battery-level-percent")},
};
TABLE_SIZE(kMawrenDynamicCounterInfoMap);

LetterPair<PenID> const kPenIDMap[] = {
    {"A", PenID{0}}, {"C", PenID{5}}, {"F", PenID{3}}, {"H", PenID{2}},  {"L", PenID{13}},
    {"M", PenID{6}}, {"N", PenID{1}}, {"R", PenID{4}}, {"Z", PenID{12}},
};
TABLE_SIZE(kPenIDMap);

// Small letters have rows of their own with the same colour as the capital: "C" and "c" both give
// 7. "U" and "X" are listed as capitals only. The values 0, 7 and 9 are those kColorMap gives for
// codes 1, 2 and 3.
LetterPair<InkColorType> const kPenTypeMap[] = {
    {"B", InkColorType{0}}, {"C", InkColorType{7}}, {"D", InkColorType{9}}, {"U", kNoInkColor},
    {"X", kNoInkColor},     {"b", InkColorType{0}}, {"c", InkColorType{7}}, {"d", InkColorType{9}},
};
TABLE_SIZE(kPenTypeMap);

// Case alone separates the two rows, so a lookup here has to compare letters exactly.
LetterPair<bool> const kFormFeedMap[] = {{"FF", true}, {"ff", false}};
TABLE_SIZE(kFormFeedMap);

// The results match kALidStateMap: "DN" gives the state of code 8 and "UP" that of code 9.
LetterPair<LidState> const kPenAccessDoorMap[] = {{"DN", LidState{1}}, {"UP", LidState{2}}};
TABLE_SIZE(kPenAccessDoorMap);

// True stands for "CUT", not for "BAN".
LetterPair<bool> const kBannerLeverMap[] = {{"BAN", false}, {"CUT", true}};
TABLE_SIZE(kBannerLeverMap);

// As in kAPrevelInkLevelMap, the digits 0 to 3 give levels 0, 2, 3 and 4, so level 1 does not
// occur.
LetterPair<InkLevel> const kBlackInkLevelMap[] = {
    {"K0", InkLevel{0}}, {"K1", InkLevel{2}}, {"K2", InkLevel{3}}, {"K3", InkLevel{4}}};
TABLE_SIZE(kBlackInkLevelMap);

LetterPair<InkLevel> const kColorInkLevelMap[] = {
    {"C0", InkLevel{0}}, {"C1", InkLevel{2}}, {"C2", InkLevel{3}}, {"C3", InkLevel{4}}};
TABLE_SIZE(kColorInkLevelMap);

LetterPair<bool> const kDuplexMap[] = {{"DP", true}, {"SM", false}};
TABLE_SIZE(kDuplexMap);

LetterPair<bool> const kPhotoTrayMap[] = {{"NR", false}, {"PH", true}};
TABLE_SIZE(kPhotoTrayMap);

// Letter codes lead to the same PrinterState constants as the numeric tables, so users of the
// result need not know the form it came in: "BMFD" here and code 36 in
// kRev2ExtendedPrinterStateMap both give kManualFeedBlockState.
LetterPair<PrinterState> const kPrinterStateMap[] = {
    {"BMFD", kManualFeedBlockState},  {"BNEJ", kBannerEjectState},
    {"BNMZ", kBannerMismatchState},   {"BUSY", kBusyState},
    {"CARS", kCarriageStallState},    {"CLNO", kMissingCleanoutTrayState},
    {"CNCL", kCancelingState},        {"DPMZ", kDuplexMismatchState},
    {"DRYW", kDryTimeWaitState},      {"ERRO", kHardErrorState},
    {"FPTS", kFrontPanelTestState},   {"IDLE", kIdleState},
    {"IOST", kIncompleteState},       {"OFFF", kOffState},
    {"OOPA", kOutOfPaperState},       {"PAJM", kPaperJamState},
    {"PAPS", kPaperStallState},       {"PENC", kPenChangingState},
    {"PENF", kPenFailureState},       {"PHMZ", kPhotoTrayMismatchState},
    {"PRNT", kPrintingState},         {"PWDN", kPoweringDownState},
    {"RPRT", kInternalPrintingState},
};
TABLE_SIZE(kPrinterStateMap);
