/*
 * Builds the lists of parser steps that turn a printer's status text into the attributes the
 * status interpreters read. Three related families handle the comma-separated text after
 * "VSTATUS:", and a fourth handles the fixed-width digits after ";S:". The order of the steps is
 * the layout of the text: each step continues where the last one stopped, so adding, dropping or
 * moving one shifts everything behind it. Derived families replace single groups of steps and
 * inherit the rest. The factories are registered by name and must be registered before they are
 * looked up.
 */
#include <legacystatus/ClassicDeviceStateParserFactories.h>
#include <legacystatus/StatusKeys.h>

#include "ParserSteps.h"

#include <trvutils/ASharedObject.h>

#include <algorithm>
#include <mutex>

namespace classic {

using namespace steps;

namespace {

// Written into each Rev1 pen record and the basic ink records as a constant, since those steps
// read no cartridge type from the text.
constexpr unsigned long kCartridgeTypeComboPen = 3;

// ---- The letter status text after "VSTATUS:".

class ARev1DeviceStateParserFactory : public AClassicParserFactory {
protected:
    void FillParsers() override
    {
        AddStatusMarkerParser();
        AddPenAndInkParsers();
        AddGeneralStatusParsers();
        AddMediaSourceParsers();
    }
    void AddStatusMarkerParser() { AddParser(Through("VSTATUS:")); }
    virtual void AddPenAndInkParsers()
    {
        // Pens and inks describe the same characters. The pens are read from a copy, so the ink
        // records can start again right after the marker; 2 records of 4 characters cover the same
        // 8.
        AddPenInfoParser(2, true);
        AddInkSupplyInfoParser(2, false);
    }
    virtual void AddGeneralStatusParsers()
    {
        // Drops what is left of the first field. The form feed flag, the pen door and the printer
        // state are then fields 1, 2 and 3, counting from 0.
        AddParser(ThroughChar(','));
        AddParser(ToChar<bool>(kFormFeedNeededAttr, ',', kFormFeedMap, 2));
        AddParser(ToChar<long>(kPenLidStateAttr, ',', kPenAccessDoorMap, 2));
        AddParser(ToChar<long>(kPrinterStateAttr, PrinterStateDelimiter(), kPrinterStateMap, kPrinterStateMapSize));
    }
    virtual char PrinterStateDelimiter() { return ','; }
    virtual void AddMediaSourceParsers()
    {
        // The remaining fields are not used, so everything up to the end of the status text is
        // passed over.
        AddParser(ThroughChar(';'));
        AddFixedMediaSources();
    }
    void AddFixedMediaSources()
    {
        // These records hold constants only and take nothing from the text: types 0 and 3 are
        // marked present, 1 and 2 absent.
        AddArray(kMediaSourceInfoAttr,
                 ParserList{CreateMediaSourceParser(0, true), CreateMediaSourceParser(1, false),
                            CreateMediaSourceParser(2, false), CreateMediaSourceParser(3, true)},
                 false, false);
    }
    void AddPenInfoParser(unsigned count, bool fromCopy)
    {
        ParserList records;
        for (unsigned i = 0; i < count; ++i)
            records.push_back(CreatePenParser());
        AddArray(kPenInfoAttr, records, fromCopy, false);
    }
    virtual void AddInkSupplyInfoParser(unsigned count, bool fromCopy)
    {
        ParserList records;
        for (unsigned i = 0; i < count; ++i)
            records.push_back(CreateInkSupplyParser());
        AddArray(kInkSupplyInfoAttr, records, fromCopy, false);
    }
    static Record CreateMediaSourceParser(long type, bool present)
    {
        return RecordOf(Value<long>(kMediaSourceTypeAttr, type), Value<bool>(kMediaSourcePresentAttr, present));
    }
    static Record CreatePenParser()
    {
        // Covers four characters: the first and last are passed over, the second gives the ID and
        // the third the colour.
        return RecordOf(Value<unsigned long>(kPenCartridgeTypeAttr, kCartridgeTypeComboPen), Skip(1),
                        Chars<long>(kPenIDAttr, 1, kPenIDMap, kPenIDMapSize),
                        Chars<long>(kPenColorAttr, 1, kPenTypeMap, kPenTypeMapSize), Skip(1));
    }
    static Record CreateInkSupplyParser()
    {
        // Covers the same four characters as a pen record. The level is fixed at 0, which the
        // general interpreter rule does not treat as an ink problem.
        return RecordOf(Value<unsigned long>(kInkSupplyCartridgeTypeAttr, kCartridgeTypeComboPen), Skip(1), Skip(1),
                        Chars<long>(kInkSupplyColorAttr, 1, kPenTypeMap, kPenTypeMapSize), Skip(1),
                        Value<long>(kInkSupplyLevelAttr, 0));
    }
};

// Eleven or more comma fields: ink levels and percentages, the rear option
// and the photo tray.
class AExtendedRev1DeviceStateParserFactory : public ARev1DeviceStateParserFactory {
protected:
    void AddPenAndInkParsers() override
    {
        // Both arrays read from copies here, so the text position stays right after the marker and
        // the general steps then pass over the whole first field.
        AddPenInfoParser(2, true);
        AddInkSupplyInfoParser(2, true);
    }
    void AddMediaSourceParsers() override
    {
        // The general steps end at field 4. Skipping three fields leads to field 7 for the rear
        // option, and the photo tray follows in field 8.
        for (int i = 0; i < 3; ++i)
            AddParser(ThroughChar(','));
        AddParser(ToChar<long>(kRearOptionAttr, ',', kDuplexMap, 2));
        AddArray(kMediaSourceInfoAttr,
                 ParserList{RecordOf(Value<long>(kMediaSourceTypeAttr, 2),
                                     ToChar<bool>(kMediaSourcePresentAttr, ',', kPhotoTrayMap, 2)),
                            CreateMediaSourceParser(0, true), CreateMediaSourceParser(1, false),
                            CreateMediaSourceParser(3, true)},
                 false, false);
    }
    // One black and one colour record per pair, each from the text after the marker.
    void AddInkSupplyInfoParser(unsigned count, bool fromCopy) override
    {
        ParserList records;
        // The count is in records, not pairs: 2 gives one black and one colour record, and an odd
        // count loses its last one.
        for (unsigned pair = 0; pair < count / 2; ++pair) {
            records.push_back(CreateBlackInkSupplyParser());
            records.push_back(CreateColorInkSupplyParser());
        }
        AddArray(kInkSupplyInfoAttr, records, fromCopy, true);
    }
    static Record CreateBlackInkSupplyParser()
    {
        // The colour letter is the third character, where the first pen has it. Five commas on is
        // field 5 with the black level, and after three more fields the percentage is read from
        // field 9, past its first two characters.
        return RecordOf(Skip(2), Chars<long>(kInkSupplyColorAttr, 1, kPenTypeMap, kPenTypeMapSize), Skip(1),
                        ThroughChar(','), ThroughChar(','), ThroughChar(','), ThroughChar(','), ThroughChar(','),
                        ToChar<long>(kInkSupplyLevelAttr, ',', kBlackInkLevelMap, kBlackInkLevelMapSize),
                        ThroughChar(','), ThroughChar(','), ThroughChar(','), Skip(2),
                        new AReadToCharAndConvertToNumParser(trvutils::AQVString(kInkSupplyPercentAttr), ',', 10));
    }
    static Record CreateColorInkSupplyParser()
    {
        // The second pen's colour letter is at offset 6, its four characters starting at 4. The
        // level is then in field 6 and the percentage in field 10, each one field after its black
        // counterpart.
        return RecordOf(Skip(6), Chars<long>(kInkSupplyColorAttr, 1, kPenTypeMap, kPenTypeMapSize), ThroughChar(','),
                        ThroughChar(','), ThroughChar(','), ThroughChar(','), ThroughChar(','), ThroughChar(','),
                        ToChar<long>(kInkSupplyLevelAttr, ',', kColorInkLevelMap, kColorInkLevelMapSize),
                        ThroughChar(','), ThroughChar(','), ThroughChar(','), Skip(2),
                        new AReadToCharAndConvertToNumParser(trvutils::AQVString(kInkSupplyPercentAttr), ',', 10));
    }
};

// The printer state is the last field and ends with ";".
class ARuthelRev1DeviceStateParserFactory : public ARev1DeviceStateParserFactory {
protected:
    char PrinterStateDelimiter() override { return ';'; }
    // The state step already reads up to ";", so the inherited search for another ";" must not
    // run. Only the constant sources are added.
    void AddMediaSourceParsers() override { AddFixedMediaSources(); }
};

// ---- The Trv Tavnik status string after ";S:".

class ATrvTavnikDeviceStateParserFactory : public AClassicParserFactory {
protected:
    void FillParsers() override
    {
        AddHeaderParsers();
        AddLidStateParsers();
        AddMediaSourceParsers();
        AddStatusBitsParsers();
        AddPenAndInkParsers();
    }
    void AddHeaderParsers()
    {
        AddParser(Through(";S:"));
        // Widths are fixed from here on, so later steps count characters instead of looking for
        // delimiters.
        AddParser(Skip(2));
    }
    void AddLidStateParsers()
    {
        AddParser(HexMapped<long>(kPenLidStateAttr, 1, kALidStateMap, kALidStateMapSize));
        AddParser(HexMapped<long>(kInkSupplyLidStateAttr, 1, kALidStateMap, kALidStateMapSize));
        AddParser(HexMapped<long>(kRearOptionAttr, 1, kTavnikARearOptionStateMap, kNumTavnikRearOptionStates));
    }
    void AddMediaSourceParsers()
    {
        auto tray = [](long type) {
            return RecordOf(Value<long>(kMediaSourceTypeAttr, type),
                            HexMapped<bool>(kMediaSourcePresentAttr, 1, kTrayStateMap, kTrayStateMapSize));
        };
        // Takes four characters. The first two records test bits of the same one, and the third
        // record only moves past it. The two trays use one each, and the last record passes over
        // the fourth while always being present.
        AddArray(kMediaSourceInfoAttr,
                 ParserList{RecordOf(Value<long>(kMediaSourceTypeAttr, 2), Bits<bool>(kMediaSourcePresentAttr, 0, 0)),
                            RecordOf(Value<long>(kMediaSourceTypeAttr, 4), Bits<bool>(kMediaSourcePresentAttr, 1, 1)),
                            RecordOf(Skip(1)), tray(0), tray(1),
                            RecordOf(Value<long>(kMediaSourceTypeAttr, 3), Value<bool>(kMediaSourcePresentAttr, true),
                                     Skip(1))},
                 false, false);
    }
    // Two more characters than the newer family's group between the status
    // digit and the IO-state digit.
    void AddStatusBitsParsers()
    {
        // Both flags are bits of the text ahead, and the Skip(4) that follows moves past them.
        // With the IO digit, two unused characters and two state digits, this group is nine
        // characters long.
        AddParser(Bits<bool>(kAerosolAttentionRequiredAttr, 0, 0));
        AddParser(Bits<bool>(kFormFeedNeededAttr, 3, 3));
        AddParser(Skip(4));
        AddParser(HexMapped<long>(kIOStateAttr, 1, kAIOStateMap, kAIOStateMapSize));
        AddParser(Skip(2));
        AddParser(HexMapped<long>(kPrinterStateAttr, 2, kRev2ExtendedPrinterStateMap,
                                  std::min(kClassicPrinterStateCount, kRev2ExtendedPrinterStateMapSize)));
    }
    void AddPenAndInkParsers()
    {
        // After ";S:" come 2 + 3 + 4 + 9 characters and this one, 19 in all. The four pens then
        // take offsets 19 to 34 and the four inks 35 to 50.
        AddParser(Skip(1));
        ParserList pens, inks;
        for (int i = 0; i < 4; ++i) {
            // Each record is 16 bits in four characters, and the closing Skip(4) moves to the
            // next. ID and colour come from the same bits 0 to 3, so zero there gives the ID that
            // the interpreter takes for a missing cartridge.
            pens.push_back(
                RecordOf(Value<unsigned long>(kPenCartridgeTypeAttr, 2), Bits<unsigned long>(kPenIDAttr, 0, 3),
                         BitsMapped<unsigned long>(kPenColorAttr, 0, 3, kTavnikColorMap, kTavnikColorMapSize),
                         Bits<unsigned long>(kPenStateAttr, 7, 8), Skip(4)));
            // The bits split into 4 for ID and colour, 3 for the level, 2 for the state and 7 for
            // the percentage, 16 in total. Two state bits allow 0 to 3, the values the Tavnik ink
            // rule tells apart.
            inks.push_back(RecordOf(
                Value<unsigned long>(kInkSupplyCartridgeTypeAttr, 1), Bits<unsigned long>(kInkSupplyIDAttr, 0, 3),
                BitsMapped<unsigned long>(kInkSupplyColorAttr, 0, 3, kTavnikColorMap, kTavnikColorMapSize),
                BitsMapped<unsigned long>(kInkSupplyLevelAttr, 4, 6, kATavnikInkLevelMap, kATavnikInkLevelMapSize),
                Bits<unsigned long>(kInkSupplyStateAttr, 7, 8), Bits<unsigned long>(kInkSupplyPercentAttr, 9, 15),
                Skip(4)));
        }
        // Neither array reads from a copy, so the inks start where the pens end and this order
        // must stay.
        AddArray(kPenInfoAttr, pens, false, false);
        AddArray(kInkSupplyInfoAttr, inks, false, false);
    }
};

// Gives each family a plain creator function of one signature, as the registry expects.
template <class Family>
IDeviceStateParserFactory* CreateFamily()
{
    return ASharedObject<Family>::Create();
}

}  // namespace

void RegisterClassicDeviceStateParserFactories()
{
    // Repeated or simultaneous calls are harmless, as the registration runs only once.
    static std::once_flag once;
    std::call_once(once, [] {
        IDeviceStateParserFactory::Register(kRev1FactoryName, CreateFamily<ARev1DeviceStateParserFactory>);
        IDeviceStateParserFactory::Register(kExtendedRev1FactoryName,
                                            CreateFamily<AExtendedRev1DeviceStateParserFactory>);
        IDeviceStateParserFactory::Register(kRuthelRev1FactoryName, CreateFamily<ARuthelRev1DeviceStateParserFactory>);
        IDeviceStateParserFactory::Register(kTrvTavnikFactoryName, CreateFamily<ATrvTavnikDeviceStateParserFactory>);
    });
}

}  // namespace classic
