/*
 * Runs hand-written status strings through the older parser families and checks the dictionary
 * they fill, or on failure the message, the keys already written and the text left over.
 * ParseFamily picks a parser by its factory's name. Two formats are covered: letter codes between
 * commas after "VSTATUS:", and hexadecimal digits at fixed places after ";S:". Parsers consume the
 * text step by step, so one missing or extra character shifts or stops whatever follows it. The
 * last two tests go beneath ParseFamily, to the table lookup and to the factory itself.
 */
#include "StatusTestSupport.h"

#include <legacystatus/ClassicFieldParsers.h>
#include <legacystatus/StatusKeys.h>

#include <gtest/gtest.h>

using classic_test::Field;
using classic_test::Flatten;
using classic_test::ParseFamily;
using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Factories are looked up by these strings, so a misspelt or renamed class shows up only when the
// test runs, not when it is built.
constexpr char kRev1[] = "ARev1DeviceStateParserFactory";
constexpr char kExtended[] = "AExtendedRev1DeviceStateParserFactory";
constexpr char kRuthel[] = "ARuthelRev1DeviceStateParserFactory";
constexpr char kTrvTavnik[] = "ATrvTavnikDeviceStateParserFactory";

// Gives the whole result as one string, so a missing, extra or changed key breaks the comparison.
// ParseFamily answers an empty string on success; anything else comes back behind "failed: ",
// which puts the parser's message in the test output.
std::string Parsed(char const* family, char const* status)
{
    ADictionary result;
    std::string failure = ParseFamily(family, status, result);
    return failure.empty() ? Flatten(result) : "failed: " + failure;
}

// Paper sources reported alike by the Rev1 and Ruthel families, whose status strings carry no
// field for them. In Rev1 they are added after the step that looks for ";", which is why the
// failure rows below never list mediasource-info for that family.
constexpr char kFixedSources[] = "mediasource-info=[{mediasource-present=true mediasource-type=0},"
                                 "{mediasource-present=false mediasource-type=1},"
                                 "{mediasource-present=false mediasource-type=2},"
                                 "{mediasource-present=true mediasource-type=3}]";

// In "xNBxxRCx,FF,DN,IDLE,rest;tail" the first field holds the pen letters, FF gives
// formfeed-needed=true, DN lid state 1 and IDLE printer state 0. What stands between the state's
// comma and ";" is dropped.
TEST(ClassicDeviceState, LetterTextVariantsReadTheirFields)
{
    std::string pens =
        "pen-info=[{pen-cartridge-type=3 pen-color=0 pen-id=1},{pen-cartridge-type=3 pen-color=7 pen-id=4}]";
    // The ink colours 0 and 7 come from the same pen letters B and C. These strings hold no ink
    // level, so it is 0 in both records.
    std::string baseInks = "inksupply-info=[{inksupply-cartridge-type=3 inksupply-color=0 inksupply-level=0},"
                           "{inksupply-cartridge-type=3 inksupply-color=7 inksupply-level=0}]";
    // A prefix before the marker reads as without it; only the first marker counts.
    EXPECT_EQ(Parsed(kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE,rest;tail"),
              "{formfeed-needed=true " + baseInks + " " + std::string(kFixedSources) + " " + pens +
                  " pen-lid-state=1 printer-state=0}");
    // The second marker is followed by different values for each field, so reading from it would
    // change the result. Two equal failures would also match here, but the right-hand string has
    // just been compared in full above.
    EXPECT_EQ(Parsed(kRev1, "junk VSTATUS:xNBxxRCx,FF,DN,IDLE,rest;tail VSTATUS:xAXxxAXx,ff,UP,BUSY,;"),
              Parsed(kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE,rest;tail"));

    // Ruthel: the printer state ends the status with ";" and nothing follows.
    EXPECT_EQ(Parsed(kRuthel, "VSTATUS:xNBxxRCx,ff,UP,BMFD;"),
              "{formfeed-needed=false " + baseInks + " " + std::string(kFixedSources) + " " + pens +
                  " pen-lid-state=2 printer-state=54}");

    // Extended: each ink record reads from the text after the marker; the
    // percentages skip two characters and read decimal digits.
    EXPECT_EQ(Parsed(kExtended, "VSTATUS:xNdxxRcx,FF,DN,PRNT,x,K1,C3,DP,PH,xx57,xx,"),
              "{formfeed-needed=true inksupply-info=[{inksupply-color=9 inksupply-level=2 inksupply-percent=57},"
              "{inksupply-color=7 inksupply-level=4 inksupply-percent=0}] "
              "mediasource-info=[{mediasource-present=true mediasource-type=2},"
              "{mediasource-present=true mediasource-type=0},{mediasource-present=false mediasource-type=1},"
              "{mediasource-present=true mediasource-type=3}] "
              "pen-info=[{pen-cartridge-type=3 pen-color=9 pen-id=1},{pen-cartridge-type=3 pen-color=7 pen-id=4}] "
              "pen-lid-state=1 printer-state=2 rear-option=1}");
    // The first percentage field, "xx 5a", becomes " 5a" after the two skipped characters and must
    // read as 5: a leading space and a trailing letter do not make the number fail.
    ADictionary extended;
    ASSERT_EQ(ParseFamily(kExtended, "VSTATUS:xNBxxRCx,FF,DN,PRNT,x,K0,C0,SM,NR,xx 5a,xx0,", extended), "");
    EXPECT_EQ(Field(extended, kInkSupplyInfoAttr),
              "[{inksupply-color=0 inksupply-level=0 inksupply-percent=5},"
              "{inksupply-color=7 inksupply-level=0 inksupply-percent=0}]");
    EXPECT_EQ(Field(extended, classic::kRearOptionAttr), "0");
}

// Status-bits digits and the place of the IO state: the same string read by
// the newer family and by the older one, whose group is two characters longer.
TEST(ClassicDeviceState, TrvTavnikStatusBitsAndOffsets)
{
    // One dropped character, four pens, four inks with percentages 57, 0, 0, 5.
    std::string const kPensAndInks = "0"
                                     "1000200030004000"
                                     "1239200030004005";
    // The digit's highest bit is the aerosol flag and its lowest the form feed flag. 9 is 1001, so
    // both are set; 8 is 1000 and 1 is 0001, one each; 6 is 0110 and shows that the middle bits
    // touch neither.
    struct Case {
        char digit;
        char const* aerosol;
        char const* formFeed;
    } const cases[] = {{'9', "true", "true"}, {'8', "true", "false"}, {'1', "false", "true"}, {'6', "false", "false"}};
    for (Case const& c : cases) {
        // header 00, lids 000, media 8100, status bits d000 7 00 02, pens and inks.
        std::string status = std::string(";S:000008100") + c.digit + "000" + "7" + "00" + "02" + kPensAndInks;
        // A fresh dictionary for each digit, so that no flag from the previous round can satisfy a
        // check.
        ADictionary result;
        ASSERT_EQ(ParseFamily(kTrvTavnik, status.c_str(), result), "") << c.digit;
        EXPECT_EQ(Field(result, kAerosolAttentionRequiredAttr), c.aerosol) << c.digit;
        EXPECT_EQ(Field(result, kFormFeedNeededAttr), c.formFeed) << c.digit;
        EXPECT_EQ(Field(result, kIOStateAttr), "7");
        EXPECT_EQ(Field(result, kPrinterStateAttr), "2");
    }

    // The 7 is the only non-zero digit near the IO state. A family that reads the state from
    // another place gets 0, which makes a wrong offset visible.
    std::string text = std::string(";S:000008100") + "9000" + "7" + "00" + "02" + kPensAndInks;
    char const* status = text.c_str();
    ADictionary older, newer;
    ASSERT_EQ(ParseFamily(kTrvTavnik, status, older), "");
    ASSERT_EQ(ParseFamily("ATavnikDeviceStateParserFactory", status, newer), "");
    EXPECT_EQ(Field(older, kIOStateAttr), "7");
    EXPECT_EQ(Field(newer, kIOStateAttr), "0");

    // The third record stays in the array as an empty dictionary, so the sources after it keep
    // their positions.
    EXPECT_EQ(Field(older, kMediaSourceInfoAttr),
              "[{mediasource-present=true mediasource-type=2},{mediasource-present=false mediasource-type=4},{},"
              "{mediasource-present=true mediasource-type=0},{mediasource-present=false mediasource-type=1},"
              "{mediasource-present=true mediasource-type=3}]");
    EXPECT_EQ(Field(older, classic::kRearOptionAttr), "0");
    EXPECT_EQ(Field(older, kPenInfoAttr),
              "[{pen-cartridge-type=2 pen-color=0 pen-id=1 pen-state=0},{pen-cartridge-type=2 pen-color=1 pen-id=2 "
              "pen-state=0},"
              "{pen-cartridge-type=2 pen-color=2 pen-id=3 pen-state=0},{pen-cartridge-type=2 pen-color=3 pen-id=4 "
              "pen-state=0}]");
    // Each ink takes four characters. In "1239" the 1 gives colour 0, the 2 level 2, and the last
    // two are a hexadecimal percentage: 39 is 3 x 16 + 9 = 57. "4005" gives colour 3 and 5
    // percent.
    EXPECT_EQ(Field(older, kInkSupplyInfoAttr),
              "[{inksupply-cartridge-type=1 inksupply-color=0 inksupply-id=1 inksupply-level=2 inksupply-percent=57 "
              "inksupply-state=0},"
              "{inksupply-cartridge-type=1 inksupply-color=1 inksupply-id=2 inksupply-level=0 inksupply-percent=0 "
              "inksupply-state=0},"
              "{inksupply-cartridge-type=1 inksupply-color=2 inksupply-id=3 inksupply-level=0 inksupply-percent=0 "
              "inksupply-state=0},"
              "{inksupply-cartridge-type=1 inksupply-color=3 inksupply-id=4 inksupply-level=0 inksupply-percent=5 "
              "inksupply-state=0}]");
}

// Each failure: its message, what stays written and what is left of the text.
TEST(ClassicDeviceState, FailuresKeepWhatWasRead)
{
    // Keys written by earlier steps stay after a failure, but an array is stored only once all its
    // records are read: "xNBxxR" has a complete first pen and still leaves no pen-info. In the
    // extended family the inks are read before the form feed field, so a string with too few
    // fields leaves pen-info alone.
    struct Case {
        char const* family;
        char const* status;
        // Compared exactly, punctuation included. The text names the parser class that raised it,
        // so a row also pins which kind of step failed.
        char const* message;
        char const* written;  // the keys present after the failure
        // A failing letter step puts its field back, as "IDLE;" shows. An array that reads from a
        // copy leaves everything after the marker. Steps working on the text itself may already
        // have consumed some of it: ";S:00000810" ends with nothing left.
        char const* rest;
    } const cases[] = {
        {kRev1, "no marker", "AStripThruStringParser::Parse(), string \"VSTATUS:\" is not found", "", "no marker"},
        {kRev1, "VSTATUS:xBBx", "AReadToCharAndMapForPairParser::Parse(), item is not found in table", "", "xBBx"},
        {kRev1, "VSTATUS:xNBxxR", "AReadNumCharsParser::Parse(),not enough chars", "", "xNBxxR"},
        // The state ended by ";" with no "," after it, and with a later ",".
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE;", "AReadToCharAndMapParser::Parse(),char not found",
         "formfeed-needed inksupply-info pen-info pen-lid-state", "IDLE;"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE;x,", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "formfeed-needed inksupply-info pen-info pen-lid-state", "IDLE;x,"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE,", "AStripThruCharParser::Parse(), char not found",
         "formfeed-needed inksupply-info pen-info pen-lid-state printer-state", ""},
        {kRev1, "VSTATUS:xNBxxRCx,Ff,DN,IDLE,;", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "inksupply-info pen-info", "Ff,DN,IDLE,;"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,IDLE ,;", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "formfeed-needed inksupply-info pen-info pen-lid-state", "IDLE ,;"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,DN,;", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "formfeed-needed inksupply-info pen-info pen-lid-state", "DN,;"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,DN,ZZZZ,;", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "formfeed-needed inksupply-info pen-info pen-lid-state", "ZZZZ,;"},
        {kRev1, "VSTATUS:xNBxxRCx,FF,,IDLE,;", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "formfeed-needed inksupply-info pen-info", ",IDLE,;"},
        // Ten fields only: the colour record finds no "," after field 9.
        {kExtended, "VSTATUS:xNBxxRCx,FF,DN,PRNT,x,K1,C3,DP,PH,xx57,",
         "AStripNumCharsParser::Parse(), not enough chars", "pen-info", "xNBxxRCx,FF,DN,PRNT,x,K1,C3,DP,PH,xx57,"},
        {kExtended, "VSTATUS:xNBxxRCx,FF,DN,PRNT,x,K1,C3,DP,PH,xx57",
         "AReadToCharAndConvertToNumParser::Parse(), char not found", "pen-info",
         "xNBxxRCx,FF,DN,PRNT,x,K1,C3,DP,PH,xx57"},
        {kTrvTavnik, "no header", "AStripThruStringParser::Parse(), string \";S:\" is not found", "", "no header"},
        {kTrvTavnik, ";S:00", "AConvertNumCharsToNumAndMapParser::Parse(), not enough chars", "", ""},
        {kTrvTavnik, ";S:00100", "AReadToCharAndMapForPairParser::Parse(), item is not found in table", "", "100"},
        {kTrvTavnik, ";S:00000810", "AStripNumCharsParser::Parse(), not enough chars",
         "inksupply-lid-state pen-lid-state rear-option", ""},
        {kTrvTavnik, ";S:000008100", "ADeviceStateSubParser::GetNumFromString(), not enough chars",
         "inksupply-lid-state mediasource-info pen-lid-state rear-option", ""},
        {kTrvTavnik, ";S:000008100900070", "AStripNumCharsParser::Parse(), not enough chars",
         "aerosol-attention-required formfeed-needed inksupply-lid-state IO-state mediasource-info pen-lid-state "
         "rear-option",
         "0"},
        // State 59 and later are printing states of the newer table only.
        {kTrvTavnik, ";S:00000810090007003B", "AReadToCharAndMapForPairParser::Parse(), item is not found in table",
         "aerosol-attention-required formfeed-needed inksupply-lid-state IO-state mediasource-info pen-lid-state "
         "rear-option",
         "3B"},
    };
    for (Case const& c : cases) {
        ADictionary result;
        std::string rest;
        EXPECT_EQ(ParseFamily(c.family, c.status, result, &rest), c.message) << c.status;
        std::string keys;
        // The top-level keys only.
        CFIndex count = CFDictionaryGetCount(result.Get());
        // The names are borrowed from the dictionary, not retained, so result must stay alive
        // while they are used.
        std::vector<void const*> names(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(result.Get(), names.data(), nullptr);
        std::vector<std::string> sorted;
        for (void const* name : names)
            sorted.push_back(classic_test::Text(static_cast<CFStringRef>(name)));
        // A CFDictionary returns its keys in no defined order, so they are sorted before
        // comparing. Case is ignored because "IO-state" would otherwise come ahead of all the
        // lower-case keys; here it follows "inksupply-lid-state", as the rows are written.
        std::sort(sorted.begin(), sorted.end(), [](std::string const& a, std::string const& b) {
            return AQVString(a.c_str()).Compare(b.c_str(), kCFCompareCaseInsensitive) == kCFCompareLessThan;
        });
        for (auto const& name : sorted)
            keys += (keys.empty() ? "" : " ") + name;
        EXPECT_EQ(keys, c.written) << c.status;
        EXPECT_EQ(rest, c.rest) << c.status;
    }
}

// Calls the lookup directly, without a parser around it. The parsers report an unknown code with
// their own "item is not found in table", while the lookup's message names the code itself.
TEST(ClassicDeviceState, TableLookupIsLiteralAndBounded)
{
    EXPECT_EQ(classic::LookupInTable(AQVString("BMFD"), kPrinterStateMap, kPrinterStateMapSize), kManualFeedBlockState);
    EXPECT_EQ(classic::LookupInTable(AQVString("RPRT"), kPrinterStateMap, kPrinterStateMapSize),
              kInternalPrintingState);
    EXPECT_EQ(classic::LookupInTable(AQVString("b"), kPenTypeMap, kPenTypeMapSize), InkColorType{0});
    // Codes that must not match: unknown ones, "idle" although IDLE in capitals is a valid state,
    // an empty code and a short one. Returning any value for them counts as a failure.
    for (char const* missing : {"ZZZZ", "AAAA", "idle", "", "Bm"}) {
        try {
            classic::LookupInTable(AQVString(missing), kPrinterStateMap, kPrinterStateMapSize);
            ADD_FAILURE() << missing;
        } catch (trvutils::AQVNotFoundException const& e) {
            EXPECT_EQ(classic_test::Message(e), std::string("Element not found in LookupInTable: ") + missing);
        }
    }
    // Exactly n characters left: consumed whole.
    classic::AReadNumCharsParser<InkColorType, long> colour(AQVString("c"), 1, kPenTypeMap, kPenTypeMapSize);
    AQVString text("X");
    ADictionary result;
    colour.Parse(text, result);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Field(result, "c"), "255");
}

// AClassicParserFactory gathers the steps in a member list and clears it after each CreateParser.
// Steps left over would give the second parser the chain twice, and its second search for
// "VSTATUS:" would fail because the first had consumed the marker.
TEST(ClassicDeviceState, EachParserIsCompleteAndOutlivesItsFactory)
{
    // Must come before Create, which finds the factory by its registered name.
    classic::RegisterClassicDeviceStateParserFactories();
    IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(AQVString(kRuthel));
    auto first = factory->CreateParser();
    auto second = factory->CreateParser();
    // Released before either parser runs, so the parsers have to hold everything they need
    // themselves.
    factory->Release();
    for (auto* parser : {first.get(), second.get()}) {
        // Parse consumes its text, so each parser gets its own copy of the string. The state ends
        // with ";" here because this family expects no comma after it.
        AQVString text("VSTATUS:xNBxxRCx,FF,DN,IDLE;");
        ADictionary result;
        parser->Parse(text, result);
        EXPECT_EQ(Field(result, kPrinterStateAttr), "0");
    }
}

}  // namespace
