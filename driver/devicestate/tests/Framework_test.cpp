// The framework's containers and its leaf parsers on small strings.
#include "DeviceStateTestSupport.h"

#include <devicestate/DeviceStateCodeTables.h>
#include <devicestate/DeviceStateParsers.h>
#include <devicestate/DeviceStateSubParsers.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace devicestate_test;
using trvutils::ADictionary;
using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVNotFoundException;
using trvutils::AQVString;

namespace {

// One row of the leaf-parser table. make returns a raw pointer that the caller owns, and it builds
// a fresh parser for each run, so no state passes from row to row. When hasValue is false, stored
// is a filler and is not compared.
struct LeafCase {
    char const* name;
    std::function<ADeviceStateParser*()> make;
    char const* input;
    char const* left;  // what the string holds afterwards
    long long stored;  // the value under "k", when `hasValue`
    bool hasValue;
    char const* error;  // the failure's message, or null
};

// Turns the outcome of a parse into a string that can be compared: empty for success, otherwise
// the exception's message cut before " (code". If that marker is absent, find returns npos and
// substr keeps the whole message. An exception that is not an AQVException passes through to the
// test.
std::string ParseWith(ADeviceStateParser& parser, AQVString& text, ADictionary& result)
{
    try {
        parser.Parse(text, result);
    } catch (AQVException const& e) {
        std::string message = e.GetMessage();
        return message.substr(0, message.find(" (code"));
    }
    return "";
}

// Pairs of code and value. The miss rows below rely on the codes 3 and 5 being absent, and the
// parsers get the row count as a literal 3, so a change here must be carried into those calls.
CodePair<int> const kTable[] = {{1, 10}, {2, 20}, {0x1F, 31}};

TEST(DeviceStateLeafParsers, ReadErasesAndStoresAsTheFieldSays)
{
    AQVString k("k");
    // In each row that expects an error, left equals input: a failing leaf parser must leave the
    // string as it found it. On success the character parsers erase what they read, while the bit
    // and constant parsers erase nothing. "1F;x" gives 1*16+15 = 31 and leaves ";x". "G1" is still
    // consumed and stores 0 without an error. "A5" read from bit 6 for 4 bits would need 10 bits
    // of the 8 there, so it fails.
    LeafCase const cases[] = {
        {"strip tolerant, too short", [] { return new AStripNumCharsParser(AQVString(), 3, true); }, "ab", "ab", 0,
         false, nullptr},
        {"strip strict, too short", [] { return new AStripNumCharsParser(AQVString(), 3, false); }, "ab", "ab", 0,
         false, "AStripNumCharsParser::Parse(), not enough chars"},
        {"take 2 hex", [k] { return new AReadNumCharsAndConvertToNumParser<int>(k, 2, 16); }, "1F;x", ";x", 31, true,
         nullptr},
        {"take 2 hex of a non-digit", [k] { return new AReadNumCharsAndConvertToNumParser<int>(k, 2, 16); }, "G1x", "x",
         0, true, nullptr},
        {"take too short", [k] { return new AReadNumCharsAndConvertToNumParser<int>(k, 2, 16); }, "1", "1", 0, false,
         "AReadNumCharsAndConvertToNumParser::Parse(), not enough chars"},
        {"read to ;", [k] { return new AReadToCharAndConvertToNumParser(k, ';', 10); }, "12;34", "34", 12, true,
         nullptr},
        {"read to a missing ;", [k] { return new AReadToCharAndConvertToNumParser(k, ';', 10); }, "1234", "1234", 0,
         false, "AReadToCharAndConvertToNumParser::Parse(), char not found"},
        {"through ,0C ignores case", [] { return new AStripThruStringParser(AQVString(), AQVString(",0C")); }, "x,0c12",
         "12", 0, false, nullptr},
        {"through a missing text", [] { return new AStripThruStringParser(AQVString(), AQVString(",0C")); }, "x12",
         "x12", 0, false, "AStripThruStringParser::Parse(), string \",0C\" is not found"},
        {"through a missing char", [] { return new AStripThruCharParser(AQVString(), ';'); }, "x12", "x12", 0, false,
         "AStripThruCharParser::Parse(), char not found"},
        {"map hit", [k] { return new AConvertNumCharsToNumAndMapParser<CodePair<int>, int>(k, 2, 16, kTable, 3); },
         "1Fz", "z", 31, true, nullptr},
        {"map miss", [k] { return new AConvertNumCharsToNumAndMapParser<CodePair<int>, int>(k, 2, 16, kTable, 3); },
         "03z", "03z", 0, false, "AReadToCharAndMapForPairParser::Parse(), item is not found in table"},
        {"bits whole byte", [k] { return new AReadNumBitsAndConvertToNumParser<int>(k, 0, 8, 16); }, "A5", "A5", 165,
         true, nullptr},
        {"bits past the end", [k] { return new AReadNumBitsAndConvertToNumParser<int>(k, 6, 4, 16); }, "A5", "A5", 0,
         false, "ADeviceStateSubParser::GetNumFromString(), not enough chars"},
        {"bits mapped miss",
         [k] {
             // One hex digit holds four bits, so offset 0 and count 4 take the whole "5". The code
             // 5 has no row in kTable, which gives the same message as the character-based miss.
             return new AConvertNumBitsToNumAndMapParser<CodePair<int>, int, unsigned long long>(k, 0, 4, 16, kTable,
                                                                                                 3);
         },
         "5", "5", 0, false, "AReadToCharAndMapForPairParser::Parse(), item is not found in table"},
        {"constant", [k] { return new AAddValueParser<int>(k, -7); }, "xy", "xy", -7, true, nullptr},
    };
    for (LeafCase const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ADeviceStateParser> parser(c.make());
        AQVString text(c.input);
        ADictionary result;
        // A null error stands for success, which ParseWith reports as an empty string.
        EXPECT_EQ(ParseWith(*parser, text, result), c.error ? c.error : "");
        // Checked after failures too, since callers such as the tolerant ordered parser depend on
        // what remains in the string.
        EXPECT_EQ(Text(text), c.left);
        EXPECT_EQ(Has(result, "k"), c.hasValue);
        if (c.hasValue) {
            EXPECT_EQ(Int(result, "k"), c.stored);
        }
    }
}

// "8F" is 1000 1111 in binary, and offset 0 is the leftmost bit. Offset 2 with count 4 picks 0, 0,
// 1, 1, which is 3, so a field may cross the border between two digits. A count of zero gives 0
// and does not throw.
TEST(DeviceStateLeafParsers, BitFieldsCountFromTheFirstDigitsTopBit)
{
    struct {
        unsigned long long offset, count, expected;
    } const cases[] = {{0, 1, 1}, {1, 3, 0}, {4, 4, 15}, {2, 4, 3}, {0, 0, 0}};
    for (auto const& c : cases)
        EXPECT_EQ(ADeviceStateSubParser::GetNumFromString(AQVString("8F"), c.offset, c.count, 16), c.expected)
            << c.offset << "/" << c.count;
}

TEST(DeviceStateLeafParsers, CounterRecordStoresIdAndNamedValue)
{
    using Counter = ADynamicCounterInfoParser<CodePair<AQVString>, int, int>;
    // The first number runs to the space and is stored under the parser's own key. The second runs
    // to the semicolon and is stored under the name that the map gives for the first, here
    // battery-level-trigger for 201.
    Counter counter(AQVString("dynamic-counter-info"), ' ', ';', 10, 10, kMawrenDynamicCounterInfoMap,
                    kMawrenDynamicCounterInfoMapSize);
    AQVString text("201 80;rest");
    ADictionary result;
    EXPECT_EQ(ParseWith(counter, text, result), "");
    EXPECT_EQ(Text(text), "rest");
    EXPECT_EQ(Int(result, "dynamic-counter-info"), 201);
    EXPECT_EQ(Int(result, "battery-level-trigger"), 80);

    // An id without a name in the map is no error: 7 is stored as the id, and 80 is parsed but
    // dropped, so the dictionary holds a single entry.
    AQVString unknown("7 80;");
    ADictionary only;
    EXPECT_EQ(ParseWith(counter, unknown, only), "");
    EXPECT_EQ(Int(only, "dynamic-counter-info"), 7);
    EXPECT_EQ(only.GetCount(), 1u);

    // The id is stored and erased before the second separator is looked for. When that one is
    // missing, the failure leaves "80" in the string and 201 in the dictionary, so this parser
    // does not undo its first half.
    AQVString noValueEnd("201 80");
    ADictionary partial;
    EXPECT_EQ(ParseWith(counter, noValueEnd, partial),
              "ADynamicCounterInfoParser::Parse(), seperator char 1 not found");
    EXPECT_EQ(Text(noValueEnd), "80");
    EXPECT_EQ(Int(partial, "dynamic-counter-info"), 201);
}

// Builds a parser that takes one hex digit and stores it under the key. It is shared so that one
// instance can sit in several parsers' lists, as the ordered test does.
std::shared_ptr<ADeviceStateParser> TakeOne(char const* key)
{
    return std::make_shared<AReadNumCharsAndConvertToNumParser<int>>(AQVString(key), 1, 16);
}

TEST(DeviceStateFramework, OrderedParserSharesOrCopiesTheString)
{
    ParserList list{TakeOne("a"), TakeOne("b")};
    // With the second argument false each parser starts from the beginning of the string, so both
    // read "1" and the caller's text stays "12".
    AOrderedDeviceStateParser copying(list, false, false);
    AQVString text("12");
    ADictionary result;
    copying.Parse(text, result);
    EXPECT_EQ(Text(text), "12");
    EXPECT_EQ(Int(result, "a"), 1);
    EXPECT_EQ(Int(result, "b"), 1);

    // With the second argument true the parsers work on the caller's string in turn: a takes "1",
    // b takes "2", and nothing is left. The dictionary is reused, so b changes from 1 to 2.
    AOrderedDeviceStateParser consuming(list, true, false);
    consuming.Parse(text, result);
    EXPECT_EQ(Text(text), "");
    EXPECT_EQ(Int(result, "b"), 2);
}

TEST(DeviceStateFramework, TolerantOrderedParserStopsQuietlyAndRewinds)
{
    auto failing = std::make_shared<AStripThruStringParser>(AQVString(), AQVString("zz"));
    // The third parser looks for "zz" and throws. The tolerant list ends there: a and b keep their
    // values, d never runs, and the string stays at "345", where it stood before the failing
    // parser.
    AOrderedDeviceStateParser tolerant(ParserList{TakeOne("a"), TakeOne("b"), failing, TakeOne("d")}, true, true);
    AQVString text("12345");
    ADictionary result;
    EXPECT_NO_THROW(tolerant.Parse(text, result));
    EXPECT_EQ(Int(result, "a"), 1);
    EXPECT_EQ(Int(result, "b"), 2);
    EXPECT_FALSE(Has(result, "d"));
    EXPECT_EQ(Text(text), "345");

    // The same failure reaches the caller once the last argument is false.
    AOrderedDeviceStateParser strict(ParserList{TakeOne("a"), failing}, true, false);
    AQVString again("12");
    EXPECT_THROW(strict.Parse(again, result), AQVBadParameterException);

    // Tolerance covers a parser that fails on its input, not a null entry in the list, which
    // throws even here.
    AOrderedDeviceStateParser withHole(ParserList{TakeOne("a"), nullptr}, true, true);
    AQVString hole("12");
    EXPECT_THROW(withHole.Parse(hole, result), AQVBadParameterException);
}

TEST(DeviceStateFramework, TaggedParser)
{
    // Maps each tag to the parser that reads the text after its colon. For "A:1B:2" the first
    // parser takes "1", which leaves "B:2" for the next tag.
    ATaggedDeviceStateParser::TagMap tags{{AQVString("A"), TakeOne("a")}, {AQVString("B"), TakeOne("b")}};
    ATaggedDeviceStateParser tagged(tags, true, true);
    // Text without any tag is accepted and stores nothing.
    AQVString plain("no tags here");
    ADictionary result;
    tagged.Parse(plain, result);
    EXPECT_EQ(result.GetCount(), 0u);

    AQVString text("A:1B:2");
    tagged.Parse(text, result);
    EXPECT_EQ(Int(result, "a"), 1);
    EXPECT_EQ(Int(result, "b"), 2);

    // C has no parser in the map, and this is an error rather than a skipped section. The message
    // is searched for a part, because it carries more text than the part tested here.
    AQVString unknown("A:1C:2");
    try {
        tagged.Parse(unknown, result);
        FAIL() << "an unknown tag parsed";
    } catch (AQVBadParameterException const& e) {
        EXPECT_NE(std::string(e.GetMessage()).find("ATaggedDeviceStateParser::Parse(), Missing aParser!"),
                  std::string::npos);
    }
}

TEST(DeviceStateFramework, ArrayParserFromStartOrInSequence)
{
    ParserList list{TakeOne("v"), TakeOne("v")};
    for (bool fromStart : {true, false}) {
        // The last argument chooses where each parser begins. With true both read "1"; with false
        // the second goes on after the first and reads "2". Each parser fills a record of its own,
        // so the shared key "v" does not clash.
        ADeviceStateArrayMetaSubParser array(AQVString("list"), list, true, fromStart);
        AQVString text("12");
        ADictionary result;
        array.Parse(text, result);
        auto records = Records(result, "list");
        // Must stop the test on a mismatch, because the next lines index both records.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(Int(records[0], "v"), 1);
        EXPECT_EQ(Int(records[1], "v"), fromStart ? 1 : 2);
    }
    // A null entry makes the whole parse fail, and no partial list is stored under the key.
    ADeviceStateArrayMetaSubParser holed(AQVString("list"), ParserList{TakeOne("v"), nullptr}, true, false);
    AQVString text("12");
    ADictionary result;
    EXPECT_THROW(holed.Parse(text, result), AQVBadParameterException);
    EXPECT_FALSE(Has(result, "list"));
}

TEST(DeviceStateFramework, LoopParserCounts)
{
    // A missing record parser is refused at construction, before any text is seen.
    EXPECT_THROW(ALoopPenInkSubParser(nullptr, AQVString("k"), AQVString("n"), false, AQVString()),
                 AQVBadParameterException);

    ALoopPenInkSubParser loop(TakeOne("v"), AQVString("list"), AQVString("n"), false, AQVString());
    struct {
        int count;
        size_t records;
    } const cases[] = {{0, 0}, {-2, 0}, {3, 3}};
    // The loop takes its count from the dictionary, so an earlier parser must have stored it
    // there. Zero and negative counts leave the list key out altogether instead of storing an
    // empty list; a count of 3 over "123" gives three records.
    for (auto const& c : cases) {
        ADictionary result;
        result.SetData(AQVString("n"), c.count);
        AQVString text("123");
        loop.Parse(text, result);
        EXPECT_EQ(Has(result, "list"), c.records > 0) << c.count;
        if (c.records) {
            EXPECT_EQ(Records(result, "list").size(), c.records);
        }
    }
    // Refusals name what is wrong.
    ADictionary absent, notANumber;
    notANumber.SetData(AQVString("n"), AQVString("three"));
    AQVString text("123");
    for (auto [result, what] : {std::pair{&absent, "the count \"n\" was not read before its records"},
                                std::pair{&notANumber, "the count \"n\" is not a number"}}) {
        try {
            loop.Parse(text, *result);
            ADD_FAILURE() << what;
        } catch (trvutils::AQVException const& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
            // The two refusals differ in type as well as text: an absent count must be an
            // AQVNotFoundException, and a count of the wrong type must not be one. The cast gives
            // null for the latter.
            EXPECT_EQ(result == &absent, dynamic_cast<AQVNotFoundException const*>(&e) != nullptr);
        }
    }

    // Five records cannot come from three characters. The records that could be read are not
    // stored either, so callers see a full list or none.
    ADictionary tooMany;
    tooMany.SetData(AQVString("n"), 5);
    EXPECT_THROW(loop.Parse(text, tooMany), AQVBadParameterException);
    EXPECT_FALSE(Has(tooMany, "list"));
}

// The scan looks ahead over the records and puts the string back, so the real record parser can
// still read them. It needs the record count in the dictionary first. Each row has one record with
// the top bit, one with the next bit and one with both (C), which makes two of each kind. Only the
// order differs: the flag is true with the C record in the middle and false with it at the end.
TEST(DeviceStateFramework, ScanCountsPensAndInksByTheTopBits)
{
    auto flags =
        std::make_shared<AReadNumCharsAndConvertToNumParser<int>>(AQVString("pen-ink-value-not-parsed"), 8, 16);
    APenInkInfoScanningSubParser scan(flags);
    struct {
        char const* records;
        bool separated;
    } const cases[] = {{"8000000040000000C0000000", false}, {"80000000C000000040000000", true}};
    for (auto const& c : cases) {
        ADictionary result;
        result.SetData(AQVString("pen-ink-records-count"), 3);
        AQVString text(c.records);
        scan.Parse(text, result);
        EXPECT_EQ(Text(text), c.records);
        EXPECT_EQ(Int(result, "pen-count"), 2);
        EXPECT_EQ(Int(result, "ink-count"), 2);
        EXPECT_EQ(Bool(result, "pen-ink-records-separated"), c.separated);
    }
}

TEST(DeviceStateCodeTables, EdgesOfTheTables)
{
    // 0x22 and 0x23 are neighbours with different states, so a row shifted by one would show. 0x3E
    // is 62, the last code found, which fits a table of 63 rows counted from 0; 0x3F already
    // throws.
    EXPECT_EQ(LookupInTable(0x22, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize),
              kWaxSpittoonFullState);
    EXPECT_EQ(LookupInTable(0x23, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize), kOutputTrayClosed);
    EXPECT_EQ(LookupInTable(0x3E, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize), kPrintingState);
    EXPECT_THROW(LookupInTable(0x3F, kRev2ExtendedPrinterStateMap, kRev2ExtendedPrinterStateMapSize),
                 AQVNotFoundException);
    // Lookup goes by the code in the row and not by position: 15 answers state 10, while the codes
    // 10 to 14 in the gap before it throw.
    EXPECT_EQ(LookupInTable(15, kAIOStateMap, kAIOStateMapSize), IOState{10});
    for (unsigned long long code = 10; code <= 14; ++code)
        EXPECT_THROW(LookupInTable(code, kAIOStateMap, kAIOStateMapSize), AQVNotFoundException);
    // Code 0 has a row of its own and does not throw, and the codes 10 and 13 lead to the same
    // colour.
    EXPECT_EQ(LookupInTable(0, kColorMap, kColorMapSize), kNoInkColor);
    EXPECT_EQ(LookupInTable(13, kColorMap, kColorMapSize), LookupInTable(10, kColorMap, kColorMapSize));
    // Fixed sizes make an added or lost row show up even where no lookup above touches it.
    EXPECT_EQ(kColorMapSize, 64u);
    EXPECT_EQ(kRev2ExtendedPrinterStateMapSize, 63u);
    EXPECT_EQ(kMawrenPrinterStateMapSize, 25u);
}

}  // namespace
