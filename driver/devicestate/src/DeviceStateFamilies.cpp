/*
 * Describes the device-state string of each printer family as a list of small parsing steps and
 * registers a factory for each family. CreateParser has FillParsers append steps to pending_ in
 * the order of the string, then wraps that list in one parser. A family changes the layout by
 * overriding single building blocks, such as the status section or one record, and inherits the
 * others. Bit steps leave their digit in the string while skips and takes remove characters, so
 * the order of steps and the count of each skip are the layout itself.
 */
#include "DeviceStateFamilies.h"

#include <devicestate/DeviceStateKeys.h>
#include <devicestate/DeviceStateSubParsers.h>

#include <trvutils/ASharedObject.h>

using trvutils::AQVString;

namespace {

using Step = ADeviceStateParser*;
using Record = std::shared_ptr<ADeviceStateParser>;

// Every list is built from new steps; the list owns them.
template <class... Steps>
ParserList List(Steps... steps)
{
    return ParserList{std::shared_ptr<ADeviceStateParser>(steps)...};
}

// The first flag lets a record use up the text it has read, so the next record begins behind it;
// the second keeps its errors from being swallowed.
template <class... Steps>
Record RecordOf(Steps... steps)
{
    return std::make_shared<AOrderedDeviceStateParser>(List(steps...), true, false);
}

// With `tolerant` set, a string that is too short is left as it is; otherwise it raises an error.
Step Skip(unsigned long long count, bool tolerant = false)
{
    return new AStripNumCharsParser(AQVString(), count, tolerant);
}

// Everything up to and including the text is dropped, so tags must be sought in the order in which
// they stand in the string. Case is ignored, and a missing text raises an error.
Step Through(char const* text)
{
    return new AStripThruStringParser(AQVString(), AQVString(text));
}

// `count` characters, hexadecimal unless another base is given.
template <class T>
Step Take(char const* key, unsigned long long count, unsigned long long base = 16)
{
    return new AReadNumCharsAndConvertToNumParser<T>(AQVString(key), count, base);
}

// The digits are hexadecimal: with kRev2ExtendedPrinterStateMap, "23" is looked up as 35.
template <class V>
Step TakeMapped(char const* key, unsigned long long count, CodePair<V> const* table, unsigned long long size)
{
    return new AConvertNumCharsToNumAndMapParser<CodePair<V>, int>(AQVString(key), count, 16, table, size);
}

// Bits first..last of the hexadecimal digits at the front, read in place.
template <class T>
Step Bits(char const* key, unsigned long long first, unsigned long long last)
{
    return new AReadNumBitsAndConvertToNumParser<T>(AQVString(key), first, last - first + 1, 16);
}

// T has to be named by the caller, while V follows from the table.
template <class T, class V>
Step BitsMapped(char const* key, unsigned long long first, unsigned long long last, CodePair<V> const* table,
                unsigned long long size)
{
    return new AConvertNumBitsToNumAndMapParser<CodePair<V>, T, unsigned long long>(AQVString(key), first,
                                                                                    last - first + 1, 16, table, size);
}

// Reads no input. It supplies a fixed answer where a family's string has no field for the key, so
// results keep the same keys.
template <class T>
Step Value(char const* key, T value)
{
    return new AAddValueParser<T>(AQVString(key), value);
}

// Each instantiation is a plain function of the Creator type, which is what Register stores.
template <class Family>
IDeviceStateParserFactory* CreateFamily()
{
    return ASharedObject<Family>::Create();
}

}  // namespace

std::unique_ptr<AOrderedDeviceStateParser> AOrderedDeviceStateParserFactory::CreateParser()
{
    // Empties pending_ on the way out, also when FillParsers throws; otherwise the next call would
    // append its steps to the old ones. The returned parser is built before this runs. As pending_
    // belongs to the factory, calls on one factory must not overlap.
    struct ClearPending {
        ParserList& list;
        ~ClearPending() { list.clear(); }
    } clear{pending_};
    FillParsers();
    return std::make_unique<AOrderedDeviceStateParser>(pending_, consumesInput_, false);
}

// ---- The revision-2 layout and its building blocks.

void ARev2DeviceStateParserFactory::AddParser(ADeviceStateParser* parser)
{
    // The list takes ownership of the raw pointer, so a step must not be added twice.
    pending_.emplace_back(parser);
}

void ARev2DeviceStateParserFactory::AddStripNumChars(unsigned long long count)
{
    AddParser(Skip(count));
}

void ARev2DeviceStateParserFactory::AddStripThruString(char const* text)
{
    AddParser(Through(text));
}

void ARev2DeviceStateParserFactory::AddArrayParser(char const* key, ParserList const& list, bool leavesInput,
                                                   bool fromStart)
{
    // The constructor asks whether input is consumed, the opposite of leavesInput.
    AddParser(new ADeviceStateArrayMetaSubParser(AQVString(key), list, !leavesInput, fromStart));
}

// This order is the order of the sections in the string. A family that overrides one section must
// use up exactly its characters, or all later sections read from the wrong place.
void ARev2DeviceStateParserFactory::FillParsers()
{
    AddHeaderParsers();
    AddLidStateParsers();
    AddMediaSourceParsers();
    AddStatusParsers();
    AddPenAndInkParsers();
}

void ARev2DeviceStateParserFactory::AddHeaderParsers()
{
    AddStripThruString(";S:");
    AddStripNumChars(2);
}

// Takes one digit for each lid: "80" gives pen lid state 1 and ink supply lid state 0. The
// accessory digit follows directly.
void ARev2DeviceStateParserFactory::AddLidStateParsers()
{
    AddParser(TakeMapped(kPenLidStateAttr, 1, kALidStateMap, kALidStateMapSize));
    AddParser(TakeMapped(kInkSupplyLidStateAttr, 1, kALidStateMap, kALidStateMapSize));
    AddAccessoryParsers();
}

// Both flags share one digit, "C" setting the two of them, so the digit is removed only after both
// reads.
void ARev2DeviceStateParserFactory::AddAccessoryParsers()
{
    AddParser(Bits<bool>("duplexer-present", 0, 0));
    AddParser(Bits<bool>("rear-card-feeder-present", 1, 1));
    AddStripNumChars(1);
}

// The first three entries share one digit: type 2 reads bits 0, 2 and 3, type 4 reads bit 1, and
// the bare skip then removes it. "E" thus marks both as present with mediasource-state 2. Types 0,
// 1 and 3 have a digit each, four digits in all.
void ARev2DeviceStateParserFactory::AddMediaSourceParsers()
{
    AddArrayParser(kMediaSourceInfoAttr,
                   ParserList{CreateType2MediaSourceParser(), CreateType4MediaSourceParser(), Record(Skip(1)),
                              CreateMediaSourceParser(0), CreateMediaSourceParser(1),
                              CreateFixedMediaSourceParser(3, true)},
                   false, false);
}

// The five skipped characters include the digit the two flags were read from, so the printer state
// is in the sixth and seventh characters of this section.
void ARev2DeviceStateParserFactory::AddStatusParsers()
{
    AddParser(Bits<bool>(kAerosolAttentionRequiredAttr, 0, 0));
    AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
    AddStripNumChars(5);
    AddParser(TakeMapped(kPrinterStateAttr, 2, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize));
}

void ARev2DeviceStateParserFactory::AddPenAndInkParsers()
{
    AddStripNumChars(1);
    // Without separate ink records, the pen array leaves its input in place and the ink array
    // reads the same records a second time. With them, the pens must be consumed so that the ink
    // array starts behind them.
    AddPenArrayParser(GetPenCount(), !HasSeparateInkRecords());
    AddInkSupplyArrayParser(GetInkSupplyCount());
}

// Each pen gets a record parser of its own. The number comes from the family and not from the
// string, so a string with fewer records does not fit.
void ARev2DeviceStateParserFactory::AddPenArrayParser(unsigned long count, bool leavesInput)
{
    ParserList records;
    for (unsigned long i = 0; i < count; ++i)
        records.push_back(CreatePenRecordParser());
    AddArrayParser(kPenInfoAttr, records, leavesInput, false);
}

void ARev2DeviceStateParserFactory::AddInkSupplyArrayParser(unsigned long count)
{
    ParserList records;
    for (unsigned long i = 0; i < count; ++i)
        records.push_back(CreateInkSupplyRecordParser());
    // The ink array consumes its records in either case, so steps added later start behind them.
    AddArrayParser(kInkSupplyInfoAttr, records, false, false);
}

Record ARev2DeviceStateParserFactory::CreateMediaSourceParser(int type)
{
    return RecordOf(Value<int>(kMediaSourceTypeAttr, type), Bits<bool>(kMediaSourcePresentAttr, 0, 0), Skip(1));
}

// Has no skip, so the digit stays for the type 4 record, which needs bit 1 of it. Both belong
// together with the bare skip that follows them in the array.
Record ARev2DeviceStateParserFactory::CreateType2MediaSourceParser()
{
    return RecordOf(Value<int>(kMediaSourceTypeAttr, 2), Bits<bool>(kMediaSourcePresentAttr, 0, 0),
                    Bits<unsigned>("mediasource-state", 2, 3));
}

Record ARev2DeviceStateParserFactory::CreateType4MediaSourceParser()
{
    return RecordOf(Value<int>(kMediaSourceTypeAttr, 4), Bits<bool>(kMediaSourcePresentAttr, 1, 1));
}

// The digit is removed unread; `present` comes from the caller instead.
Record ARev2DeviceStateParserFactory::CreateFixedMediaSourceParser(int type, bool present)
{
    return RecordOf(Value<int>(kMediaSourceTypeAttr, type), Value<bool>(kMediaSourcePresentAttr, present), Skip(1));
}

// A record is 32 bits in eight digits, all read in place before the final skip. If it starts with
// "41A8", type is 1, colour code 1 gives colour 0, and bits 8 to 12 give id 21.
Record ARev2DeviceStateParserFactory::CreatePenRecordParser()
{
    return RecordOf(Bits<unsigned>("type", 0, 1), BitsMapped<unsigned>("color", 2, 7, kColorMap, kColorMapSize),
                    Bits<unsigned>("id", 8, 12), Bits<unsigned>("state", 16, 17),
                    Bits<bool>(kAlignmentNeededAttr, 19, 19), Bits<unsigned>(kPenOEMCodeAttr, 21, 22),
                    Bits<bool>(kPenIsRefilledAttr, 23, 23), Skip(8));
}

// Matches the pen record up to the id, then uses bits 13 to 15 for the level and the last two
// digits for the percentage. The digits "2D" at bits 8 to 15 give id 5 and level code 5, which the
// family's table translates; "64" at the end gives 100.
Record ARev2DeviceStateParserFactory::CreateInkSupplyRecordParser()
{
    return RecordOf(Bits<unsigned>("type", 0, 1), BitsMapped<unsigned>("color", 2, 7, kColorMap, kColorMapSize),
                    Bits<unsigned>("id", 8, 12),
                    BitsMapped<int>(kInkSupplyLevelAttr, 13, 15, GetInkLevelTable(), GetInkLevelTableSize()),
                    Bits<unsigned>("state", 16, 17), Bits<unsigned>(kInkSupplyOEMCodeAttr, 21, 22),
                    Bits<bool>(kInkSupplyIsRefilledAttr, 23, 23), Bits<unsigned>(kInkSupplyPercentAttr, 24, 31),
                    Skip(8));
}

// ---- Families of scheme A.

Record APrevelDeviceStateParserFactory::CreateInkSupplyRecordParser()
{
    // Keeps the eight-digit width but does not store bits 21 to 23, so these results have neither
    // an OEM code nor a refilled flag.
    return RecordOf(Bits<unsigned>("type", 0, 1), BitsMapped<unsigned>("color", 2, 7, kColorMap, kColorMapSize),
                    Bits<unsigned>("id", 8, 12),
                    BitsMapped<int>(kInkSupplyLevelAttr, 13, 15, kAPrevelInkLevelMap, kAPrevelInkLevelMapSize),
                    Bits<unsigned>("state", 16, 17), Bits<unsigned>(kInkSupplyPercentAttr, 24, 31), Skip(8));
}

// Splits the five characters that the base class skips into two, the I/O digit and two more, so
// the printer state stays in the same place.
void ATavnikDeviceStateParserFactory::AddStatusParsers()
{
    AddParser(Bits<bool>(kAerosolAttentionRequiredAttr, 0, 0));
    AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
    AddStripNumChars(2);
    AddParser(TakeMapped(kIOStateAttr, 1, kAIOStateMap, kAIOStateMapSize));
    AddStripNumChars(2);
    AddParser(TakeMapped(kPrinterStateAttr, 2, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize));
}

// This record has only four digits. Id and colour come from the same first digit, and the type is
// fixed at 2. The state crosses a digit boundary: in "0180", bits 7 and 8 are both set and give 3.
Record ATavnikDeviceStateParserFactory::CreatePenRecordParser()
{
    return RecordOf(Value<int>("type", 2), Bits<unsigned>("id", 0, 3),
                    BitsMapped<int>("color", 0, 3, kTavnikColorMap, kTavnikColorMapSize), Bits<unsigned>("state", 7, 8),
                    Skip(4));
}

// Reads the same four-digit form as the pen record with the type fixed at 1. "6364" gives id 6,
// colour 1, level code 1 and so level 2, state 2, and 100 from the seven percentage bits.
Record ATavnikDeviceStateParserFactory::CreateInkSupplyRecordParser()
{
    return RecordOf(Value<int>("type", 1), Bits<unsigned>("id", 0, 3),
                    BitsMapped<int>("color", 0, 3, kTavnikColorMap, kTavnikColorMapSize),
                    BitsMapped<int>(kInkSupplyLevelAttr, 4, 6, kATavnikInkLevelMap, kATavnikInkLevelMapSize),
                    Bits<unsigned>("state", 7, 8), Bits<unsigned>(kInkSupplyPercentAttr, 9, 15), Skip(4));
}

// Unlike the base layout, type 3 has its presence read from its digit. The section still uses four
// digits.
void AHalvernDeviceStateParserFactory::AddMediaSourceParsers()
{
    AddArrayParser(kMediaSourceInfoAttr,
                   ParserList{CreateType2MediaSourceParser(), CreateType4MediaSourceParser(), Record(Skip(1)),
                              CreateMediaSourceParser(0), CreateMediaSourceParser(1), CreateMediaSourceParser(3)},
                   false, false);
}

// Reserve mode and form feed share one digit: "7" sets all three flags. None of these steps may
// remove it, because AddIOAndPrinterStateParsers counts it among its first two characters.
void AHalvernDeviceStateParserFactory::AddStatusParsers()
{
    AddReserveModeParsers();
    AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
    AddIOAndPrinterStateParsers();
}

// Two characters, the I/O digit and four more come before the printer state, which is two places
// further on than in the base layout.
void AHalvernDeviceStateParserFactory::AddIOAndPrinterStateParsers()
{
    AddStripNumChars(2);
    AddParser(TakeMapped(kIOStateAttr, 1, kAIOStateMap, kAIOStateMapSize));
    AddStripNumChars(4);
    AddParser(TakeMapped(kPrinterStateAttr, 2, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize));
}

// Overrides must also leave the digit in the string, whether they read bits from it or store fixed
// values.
void AHalvernDeviceStateParserFactory::AddReserveModeParsers()
{
    AddParser(Bits<bool>(kReserveModeSupportedAttr, 1, 1));
    AddParser(Bits<bool>(kInReserveModeAttr, 2, 2));
}

// The number is decimal: "600" gives 600, not 0x600. This also uses up ";Z:", so an extension
// section that starts with it must not seek that tag again.
void AHalvernDeviceStateParserFactory::AddMaxResolutionParsers()
{
    AddStripThruString(";Z:");
    AddParser(Take<int>(kMaxResZAttr, 3, 10));
}

void AKovrinPlusDeviceStateParserFactory::AddReserveModeParsers()
{
    AddParser(Value<bool>(kReserveModeSupportedAttr, false));
    AddParser(Value<bool>(kInReserveModeAttr, false));
}

// Support is reported as a fixed true, but no bit is read for the mode itself, which is always
// reported as off.
void AQeltaDeviceStateParserFactory::AddReserveModeParsers()
{
    AddParser(Value<bool>(kReserveModeSupportedAttr, true));
    AddParser(Value<bool>(kInReserveModeAttr, false));
}

void AQeltaPlusDeviceStateParserFactory::FillParsers()
{
    AQeltaDeviceStateParserFactory::FillParsers();
    AddExtensionParsers();
}

void AMawrenDeviceStateParserFactory::FillParsers()
{
    AHalvernDeviceStateParserFactory::FillParsers();
    // The counter is sought behind the pen and ink records, so it must be added after the whole
    // Halvern layout.
    AddExtensionParsers();
}

// The seven skipped characters include the flag digit. One digit of spittoon level and three more
// characters follow, and then the state, which needs the Mawren table: code 23 is
// kWaxSpittoonFullState here but state 23 by number in the revision-2 table.
void AMawrenDeviceStateParserFactory::AddStatusParsers()
{
    AddParser(Bits<bool>(kReserveModeSupportedAttr, 1, 1));
    AddParser(Bits<bool>(kInReserveModeAttr, 2, 2));
    AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
    AddStripNumChars(7);
    AddParser(Take<int>(kWaxSpittoonLevelAttr, 1));
    AddStripNumChars(3);
    AddParser(TakeMapped(kPrinterStateAttr, 2, kMawrenPrinterStateMap, kMawrenPrinterStateMapSize));
}

// Bits 21 to 23 are not stored, so neither an OEM code nor a refilled flag is reported; the width
// stays at eight digits.
Record AMawrenDeviceStateParserFactory::CreatePenRecordParser()
{
    return RecordOf(Bits<unsigned>("type", 0, 1), BitsMapped<unsigned>("color", 2, 7, kColorMap, kColorMapSize),
                    Bits<unsigned>("id", 8, 12), Bits<unsigned>("state", 16, 17),
                    Bits<bool>(kAlignmentNeededAttr, 19, 19), Skip(8));
}

// The battery counter: a string without it, or with a malformed one, ends
// the parse quietly.
void AMawrenDeviceStateParserFactory::AddExtensionParsers()
{
    using Counter = ADynamicCounterInfoParser<CodePair<AQVString>, int, int>;
    // The two steps sit in an inner parser of their own so that only this pair may fail quietly.
    // Errors in the sections before it are still raised.
    AddParser(
        new AOrderedDeviceStateParser(List(Through("CTR:"),
                                           new Counter(AQVString(kDynamicCounterInfoAttr), ' ', ';', 10, 10,
                                                       kMawrenDynamicCounterInfoMap, kMawrenDynamicCounterInfoMapSize)),
                                      true, true));
}

// Every source has a digit of its own here, type 2 first, so no digit is shared and there is no
// type 4 entry.
void AVendrixDeviceStateParserFactory::AddMediaSourceParsers()
{
    AddArrayParser(kMediaSourceInfoAttr,
                   ParserList{CreateMediaSourceParser(2), CreateMediaSourceParser(0), CreateMediaSourceParser(1),
                              CreateMediaSourceParser(3)},
                   false, false);
}

// ---- Scheme B: scanned pen and ink records, tag blocks after ";Z:".

void ANallowDeviceStateParserFactory::FillParsers()
{
    // The inherited fill calls back into this class's AddPenAndInkParsers, so the scanned records
    // are dealt with before any tag block.
    AHalvernDeviceStateParserFactory::FillParsers();
    AddExtensionParsers();
}

// The count digit comes first, then the scan with records of eight digits, then the loops, pens
// before ink supplies. The scan's record width has to agree with the width of the pen and ink
// records.
void ANallowDeviceStateParserFactory::AddPenAndInkParsers()
{
    AddParser(Take<int>(kPenSupplyCountAttr, 1));
    AddParser(new APenInkInfoScanningSubParser(RecordOf(Take<int>(kPenSupplyValueAttr, 8))));
    AddParser(new ALoopPenInkSubParser(CreatePenRecordParser(), AQVString(kPenInfoAttr), AQVString(kPenCountAttr), true,
                                       AQVString(kPenSupplySeparatedAttr)));
    AddParser(new ALoopPenInkSubParser(CreateInkSupplyRecordParser(), AQVString(kInkSupplyInfoAttr),
                                       AQVString(kInkCountAttr), false, AQVString()));
}

// Uses the same count and separation keys as the main pen loop, so a tag block is read for the
// same number of pens.
void ANallowDeviceStateParserFactory::AddPenLoop(char const* key, Record record)
{
    AddParser(new ALoopPenInkSubParser(std::move(record), AQVString(key), AQVString(kPenCountAttr), true,
                                       AQVString(kPenSupplySeparatedAttr)));
}

void ANallowDeviceStateParserFactory::AddInkLoop(char const* key, Record record)
{
    AddParser(
        new ALoopPenInkSubParser(std::move(record), AQVString(key), AQVString(kInkCountAttr), false, AQVString()));
}

// Moves to ";Z:" first, so that a similar tag earlier in the string is not taken for one of the
// blocks.
void ANallowDeviceStateParserFactory::AddExtensionParsers()
{
    AddStripThruString(";Z:");
    AddCartridgeInfoParsers();
}

// Pens come before ink supplies within the block, with the same record form for both. Classes that
// have already passed ";Z:" call this directly.
void ANallowDeviceStateParserFactory::AddCartridgeInfoParsers()
{
    AddCartridgeInfoTagParser();
    AddPenLoop("printhead-smart-printing-info", CreateCartridgeInfoRecordParser());
    AddInkLoop("ink-smart-printing-info", CreateCartridgeInfoRecordParser());
}

// Six digits: one for slot, starter and sub-state, four for the drop volume, one for the last four
// flags. "400104" means a starter cartridge with drop volume 16 and the non-QV ink flag set.
Record ANallowDeviceStateParserFactory::CreateCartridgeInfoRecordParser()
{
    return RecordOf(Bits<bool>("is-in-wrong-slot", 0, 0), Bits<bool>("is-starter-cartridge", 1, 1),
                    Bits<unsigned>(kPenSubStateAttr, 2, 3), Skip(1), Take<int>(kDropVolumeAttr, 4),
                    Bits<bool>(kIsVirginPenAttr, 0, 0), Bits<bool>(kIsNonQVInkAttr, 1, 1),
                    Bits<bool>(kIsUnknownInkSupplyAttr, 2, 2), Bits<bool>(kHasAcknowledgementPenAttr, 3, 3), Skip(1));
}

void ANallowDeviceStateParserFactory::AddAdditionalInkLevelParsers()
{
    AddStripThruString(",0e");
    // The pens' four digits are thrown away, but the loop is still needed: without it the ink loop
    // would start on the pen records.
    AddPenLoop("additional-ink-level-info", RecordOf(Skip(4)));
    AddInkLoop("additional-ink-level-info", CreateAdditionalInkLevelRecordParser());
    AddStripThruString(",0f");
    AddPenLoop("additional-ink-level-acknowledgement", RecordOf(Skip(4)));
    AddInkLoop("additional-ink-level-acknowledgement", CreateInkLevelAcknowledgementRecordParser());
}

// Four digits, the first two unread. "0027" gives 2 for wrennock-LOI-with-continue, 1 for
// wrennock-LOI and 3 for LOI-with-continue.
Record ANallowDeviceStateParserFactory::CreateAdditionalInkLevelRecordParser()
{
    return RecordOf(Skip(2), Bits<bool>("OOI-override", 0, 1), Bits<unsigned>("wrennock-LOI-with-continue", 2, 3),
                    Skip(1), Bits<unsigned>("wrennock-LOI", 0, 1), Bits<unsigned>("LOI-with-continue", 2, 3), Skip(1));
}

// Thirteen flags fill bits 3 to 15 of four digits. Groups run across digit boundaries: "0018" sets
// T2-LOI-with-continue in the third digit and T1-LOI-with-continue in the fourth.
Record ANallowDeviceStateParserFactory::CreateInkLevelAcknowledgementRecordParser()
{
    return RecordOf(Bits<bool>("OOI-override", 3, 3), Skip(1), Bits<bool>("wrennock-OOI-with-continue", 0, 0),
                    Bits<bool>("wrennock-VLOI-with-continue", 1, 1), Bits<bool>("wrennock-LOI-with-continue", 2, 2),
                    Bits<bool>("wrennock-OOI", 3, 3), Skip(1), Bits<bool>("wrennock-VLOI", 0, 0),
                    Bits<bool>("wrennock-LOI", 1, 1), Bits<bool>("T3-LOI-with-continue", 2, 2),
                    Bits<bool>("T2-LOI-with-continue", 3, 3), Skip(1), Bits<bool>("T1-LOI-with-continue", 0, 0),
                    Bits<bool>("T3-LOI", 1, 1), Bits<bool>("T2-LOI", 2, 2), Bits<bool>("T1-LOI", 3, 3), Skip(1));
}

void ANallowDeviceStateParserFactory::AddAdditionalInfoParsers()
{
    AddStripThruString(",10");
    AddPenLoop("head-additional-info", CreateAdditionalInfoRecordParser());
    AddInkLoop("ink-additional-info", CreateAdditionalInfoRecordParser());
}

// Only the top three bits of the sixth digit are kept: "A" there gives everyday-status 5.
Record ANallowDeviceStateParserFactory::CreateAdditionalInfoRecordParser()
{
    return RecordOf(Skip(5), Bits<int>("everyday-status", 0, 2), Skip(1));
}

// Three digits follow the tag: "116" means supported, position error 1 and printing error 6. The
// middle digit is read in place and then skipped.
void ANallowDeviceStateParserFactory::AddDiscTrayParsers()
{
    AddStripThruString(",0C");
    AddParser(Take<bool>(kIsCDPrintingSupportedAttr, 1));
    AddParser(Bits<int>(kCDTrayPositionErrorCodeAttr, 2, 3));
    AddStripNumChars(1);
    AddParser(Take<int>(kCDPrintingErrorCodeAttr, 1));
}

// Support is fixed at false although bit 2 is still read for the mode, so the two values can
// disagree.
void AYordelDeviceStateParserFactory::AddReserveModeParsers()
{
    AddParser(Value<bool>(kReserveModeSupportedAttr, false));
    AddParser(Bits<bool>(kInReserveModeAttr, 2, 2));
}

void AYordelDeviceStateParserFactory::AddExtensionParsers()
{
    ANallowDeviceStateParserFactory::AddExtensionParsers();
    AddBarcodeMediaParsers();
}

// The digit read stays in the string. That does no harm because a block added after this one
// begins by seeking its own tag.
void AYordelDeviceStateParserFactory::AddBarcodeMediaParsers()
{
    AddStripThruString(",06");
    AddParser(Bits<unsigned>(kBacksideBarcodeMediaErrorAttr, 2, 3));
}

// Spreads the same tag over two digits, with the error code across the boundary. "2A" means media
// present, error 2, a borderless printing error and no duplex error.
void AYordel07DeviceStateParserFactory::AddBarcodeMediaParsers()
{
    AddStripThruString(",06");
    AddParser(Bits<bool>("backside-barcode-media-is-present", 2, 2));
    AddParser(Bits<unsigned>(kBacksideBarcodeMediaErrorAttr, 3, 5));
    AddParser(Bits<bool>("backside-barcode-media-has-borderless-printing-error", 6, 6));
    AddParser(Bits<bool>("backside-barcode-media-has-duplex-error", 7, 7));
}

// The blocks follow one another by rising tag, from ",06" through ",0C", ",0e", ",0f", ",10" and
// ",11" to ",12". Each search drops the text before its tag, so swapping two calls would lose a
// block and raise an error.
void ACorvelDeviceStateParserFactory::AddExtensionParsers()
{
    AYordelDeviceStateParserFactory::AddExtensionParsers();
    AddDiscTrayParsers();
    AddAdditionalInkLevelParsers();
    AddAdditionalInfoParsers();
    AddLoidSensorParsers();
    AddDiaperParsers();
}

// One digit holds both values: "5" gives state 2 and a blocked sensor.
void ACorvelDeviceStateParserFactory::AddLoidSensorParsers()
{
    AddStripThruString(",11");
    AddParser(Bits<int>("loid-sensor-state", 0, 2));
    AddParser(Bits<bool>("is-loid-sensor-blocked", 3, 3));
}

// Two digits, the top bit of each unread: "36" gives status 3 with both flags set.
void ACorvelDeviceStateParserFactory::AddDiaperParsers()
{
    AddStripThruString(",12");
    AddParser(Bits<int>("diaper-status", 1, 3));
    AddStripNumChars(1);
    AddParser(Bits<bool>("rtc-failure", 1, 1));
    AddParser(Bits<bool>("is-in-general-error", 2, 2));
}

// The Corvel sequence without the disc tray block; the search for ",0e" simply passes over one if
// the string has it.
void AGildunDeviceStateParserFactory::AddExtensionParsers()
{
    AYordelDeviceStateParserFactory::AddExtensionParsers();
    AddAdditionalInkLevelParsers();
    AddAdditionalInfoParsers();
    AddLoidSensorParsers();
    AddDiaperParsers();
}

// Keeps the six-digit form but stores fixed false values for the last four flags. The final skip
// is tolerant, so a string that ends after the fifth digit of its last record is still accepted.
Record AQuillonDeviceStateParserFactory::CreateCartridgeInfoRecordParser()
{
    return RecordOf(Bits<unsigned>(kPenSubStateAttr, 2, 3), Skip(1), Take<int>(kDropVolumeAttr, 4),
                    Value<bool>(kIsVirginPenAttr, false), Value<bool>(kIsNonQVInkAttr, false),
                    Value<bool>(kIsUnknownInkSupplyAttr, false), Value<bool>(kHasAcknowledgementPenAttr, false),
                    Skip(1, true));
}

// Does not call the Nallow version, so no cartridge block is read or required.
void ADaskDeviceStateParserFactory::AddExtensionParsers()
{
    AddStripThruString(";Z:");
    AddDiscTrayParsers();
}

// Same tag as the Nallow block but six digits: one unread, one for the open tray and four for the
// error. "010002" gives open 1 and error 2.
void ADaskDeviceStateParserFactory::AddDiscTrayParsers()
{
    AddStripThruString(",0C");
    AddStripNumChars(1);
    AddParser(Take<int>(kIsCDTrayOpenAttr, 1));
    AddParser(Take<int>(kCDPrintingErrorCodeAttr, 4));
}

// Stops after the status section, so the string may end there: no pens, ink supplies or ";Z:" are
// needed.
void ADaskCroppedDeviceStateParserFactory::FillParsers()
{
    AddHeaderParsers();
    AddLidStateParsers();
    AddMediaSourceParsers();
    AddStatusParsers();
}

// Three digits under another tag, the middle one holding two values: "196" means supported, tray
// value 2, position error 1 and printing error 6.
void AOllaverDeviceStateParserFactory::AddDiscTrayParsers()
{
    AddStripThruString(",15");
    AddParser(Take<bool>(kIsCDPrintingSupportedAttr, 1));
    AddParser(Bits<int>(kIsCDTrayOpenAttr, 0, 1));
    AddParser(Bits<int>(kCDTrayPositionErrorCodeAttr, 2, 3));
    AddStripNumChars(1);
    AddParser(Take<int>(kCDPrintingErrorCodeAttr, 1));
}

void ABrelmDeviceStateParserFactory::AddExtensionParsers()
{
    ANallowDeviceStateParserFactory::AddExtensionParsers();
    AddDiscTrayParsers();
}

// The resolution step has already consumed ";Z:". Calling the Nallow version here would seek it a
// second time and fail.
void AVarskDeviceStateParserFactory::AddExtensionParsers()
{
    AddMaxResolutionParsers();
    AddCartridgeInfoParsers();
}

// No bit of the first digit is read and no form-feed value is stored; the shared step still skips
// that digit.
void AQuoltDeviceStateParserFactory::AddStatusParsers()
{
    AddParser(Value<bool>(kReserveModeSupportedAttr, false));
    AddParser(Value<bool>(kInReserveModeAttr, false));
    AddIOAndPrinterStateParsers();
}

// Matches the revision-2 pen record except for the colour table, where code 14 gives 18 instead of
// 14.
Record AQuoltDeviceStateParserFactory::CreatePenRecordParser()
{
    return RecordOf(Bits<unsigned>("type", 0, 1), BitsMapped<int>("color", 2, 7, kQuoltColorMap, kQuoltColorMapSize),
                    Bits<unsigned>("id", 8, 12), Bits<unsigned>("state", 16, 17),
                    Bits<bool>(kAlignmentNeededAttr, 19, 19), Bits<unsigned>(kPenOEMCodeAttr, 21, 22),
                    Bits<bool>(kPenIsRefilledAttr, 23, 23), Skip(8));
}

// All four bits of the first digit are used: bit 0 aerosol, bits 1 and 2 reserve mode, bit 3 form
// feed. The last call removes the digit, so it has to stay last.
void ADruskDeviceStateParserFactory::AddStatusParsers()
{
    AddReserveModeParsers();
    AddParser(Bits<bool>(kAerosolAttentionRequiredAttr, 0, 0));
    AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
    AddIOAndPrinterStateParsers();
}

void ADruskDeviceStateParserFactory::AddExtensionParsers()
{
    ANallowDeviceStateParserFactory::AddExtensionParsers();
    AddAdditionalInkLevelParsers();
}

// Starts with the resolution because it stands directly behind ";Z:"; the tag blocks follow in
// rising order up to ",16".
void ADruskNUVELDeviceStateParserFactory::AddExtensionParsers()
{
    AddMaxResolutionParsers();
    AddCartridgeInfoParsers();
    AddAdditionalInkLevelParsers();
    AddAdditionalInfoParsers();
    AddNuvelPenParsers();
}

void ADruskNUVELDeviceStateParserFactory::AddNuvelPenParsers()
{
    AddStripThruString(",16");
    AddParser(new ALoopPenInkSubParser(CreateNuvelPenRecordParser(), AQVString("nuvel-pen-additional-info"),
                                       AQVString(kPenCountAttr), false, AQVString()));
}

// Twelve digits for each pen: four for each of the two DV numbers, three unread and one for the
// two flags.
Record ADruskNUVELDeviceStateParserFactory::CreateNuvelPenRecordParser()
{
    return RecordOf(Take<int>("nominal-DV-nuvel", 4), Take<int>("actual-DV-nuvel", 4), Skip(3),
                    Bits<bool>("is-sufficeint-ink-nuvel", 2, 2), Bits<bool>("is-tobble-defect-nuvel", 3, 3), Skip(1));
}

// The name in the registry is the class name itself, so renaming a class changes what callers must
// pass to Create. Running this again changes nothing, as Register keeps the entry it already has.
void RegisterDeviceStateParserFamilies()
{
#define REGISTER_FAMILY(name) IDeviceStateParserFactory::Register(#name, &CreateFamily<name>)
    REGISTER_FAMILY(ARev2Vers00DeviceStateParserFactory);
    REGISTER_FAMILY(APrevelDeviceStateParserFactory);
    REGISTER_FAMILY(ATavnikDeviceStateParserFactory);
    REGISTER_FAMILY(AHalvernDeviceStateParserFactory);
    REGISTER_FAMILY(AKovrinPlusDeviceStateParserFactory);
    REGISTER_FAMILY(AQeltaDeviceStateParserFactory);
    REGISTER_FAMILY(AQeltaPlusDeviceStateParserFactory);
    REGISTER_FAMILY(AQeltaPlusSollenDeviceStateParserFactory);
    REGISTER_FAMILY(AMawrenDeviceStateParserFactory);
    REGISTER_FAMILY(AVendrixDeviceStateParserFactory);
    REGISTER_FAMILY(AFennickDeviceStateParserFactory);
    REGISTER_FAMILY(ANallowDeviceStateParserFactory);
    REGISTER_FAMILY(AYordelDeviceStateParserFactory);
    REGISTER_FAMILY(AYordel07DeviceStateParserFactory);
    REGISTER_FAMILY(AWembryDeviceStateParserFactory);
    REGISTER_FAMILY(ADaskDeviceStateParserFactory);
    REGISTER_FAMILY(ADaskCroppedDeviceStateParserFactory);
    REGISTER_FAMILY(AOllaverDeviceStateParserFactory);
    REGISTER_FAMILY(ABrelmDeviceStateParserFactory);
    REGISTER_FAMILY(AVarskDeviceStateParserFactory);
    REGISTER_FAMILY(AQuoltDeviceStateParserFactory);
    REGISTER_FAMILY(AQuillonDeviceStateParserFactory);
    REGISTER_FAMILY(AOstridPSDeviceStateParserFactory);
    REGISTER_FAMILY(ACorvelDeviceStateParserFactory);
    REGISTER_FAMILY(ADruskDeviceStateParserFactory);
    REGISTER_FAMILY(ADruskNUVELDeviceStateParserFactory);
    REGISTER_FAMILY(APemmockDeviceStateParserFactory);
    REGISTER_FAMILY(AGildunDeviceStateParserFactory);
#undef REGISTER_FAMILY
}
