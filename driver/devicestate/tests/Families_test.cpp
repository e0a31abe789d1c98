// The families' parsers on the worked strings of their layouts.
#include "DeviceStateTestSupport.h"

#include <devicestate/IDeviceStateParserFactory.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "DeviceStateFamilies.h"

using namespace devicestate_test;
using trvutils::ADictionary;
using trvutils::AQVBadParameterException;
using trvutils::AQVString;

namespace {

// The 03 holds the IO state and the 05 the printer state, with four skipped zeros between them.
// The last sixteen characters are two records, read once as pens and once as ink supplies.
char const kHalvernString[] = ";S:0080c98086030000050C4830A6485C12D32";
// Like the string above as far as the 05; then 2 is the number of records to scan. Two pen records
// and the ink record 4123456B follow. After ",05" come three cartridge records of six characters:
// D0123A and 20456F for the pens, 10789C for the ink.
char const kNallowString[] = ";S:0380c98086030000052C4830A6485C12D324123456B;Z:,05D0123A20456F10789C";

// The header-to-status values both worked strings share.
void ExpectSharedStatus(ADictionary const& d)
{
    EXPECT_EQ(Int(d, "pen-lid-state"), 1);
    EXPECT_EQ(Int(d, "inksupply-lid-state"), 0);
    EXPECT_TRUE(Bool(d, "duplexer-present"));
    EXPECT_TRUE(Bool(d, "rear-card-feeder-present"));
    auto media = Records(d, "mediasource-info");
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(media.size(), 6u);
    struct {
        int type;
        bool present;
    } const expected[] = {{2, true}, {4, false}, {-1, false}, {0, true}, {1, false}, {3, true}};
    for (size_t i = 0; i < 6; ++i) {
        // Type -1 marks a slot whose record stays empty. The slot must still be in the array, or
        // the sources after it would move up by one.
        if (expected[i].type < 0) {
            EXPECT_EQ(media[i].GetCount(), 0u);
            continue;
        }
        EXPECT_EQ(Int(media[i], "mediasource-type"), expected[i].type);
        EXPECT_EQ(Bool(media[i], "mediasource-present"), expected[i].present);
    }
    EXPECT_EQ(Int(media[0], "mediasource-state"), 1);
    EXPECT_TRUE(Bool(d, "reserve-mode-supported"));
    EXPECT_TRUE(Bool(d, "in-reserve-mode"));
    EXPECT_FALSE(Bool(d, "formfeed-needed"));
    EXPECT_EQ(Int(d, "IO-state"), 3);
    EXPECT_EQ(Int(d, "printer-state"), 5);
}

// The pens of the two records C4830A64 and 85C12D32.
void ExpectPens(std::vector<ADictionary> const& pens)
{
    ASSERT_EQ(pens.size(), 2u);
    struct {
        int type, color, id, oem;
        bool refilled;
    } const expected[] = {{3, 1, 16, 1, false}, {2, 2, 24, 2, true}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Int(pens[i], "type"), expected[i].type);
        EXPECT_EQ(Int(pens[i], "color"), expected[i].color);
        // The id matches the top five bits of a record's second byte: 83 is 10000 011, giving 16,
        // and C1 is 11000 001, giving 24.
        EXPECT_EQ(Int(pens[i], "id"), expected[i].id);
        EXPECT_EQ(Int(pens[i], "state"), 0);
        EXPECT_FALSE(Bool(pens[i], "alignment-needed"));
        EXPECT_EQ(Int(pens[i], "pen-OEM-code"), expected[i].oem);
        EXPECT_EQ(Bool(pens[i], "pen-is-refilled"), expected[i].refilled);
    }
}

TEST(DeviceStateFamilies, HalvernWorkedString)
{
    ADictionary d;
    std::string rest;
    ASSERT_EQ(ParseFamily("AHalvernDeviceStateParserFactory", kHalvernString, d, &rest), "");
    // Nothing may be left over, so a skip or record of the wrong width shows up here even if the
    // values happen to fit.
    EXPECT_EQ(rest, "");
    ExpectSharedStatus(d);
    ExpectPens(Records(d, "pen-info"));
    auto inks = Records(d, "inksupply-info");
    ASSERT_EQ(inks.size(), 2u);
    struct {
        int type, color, id, oem, percent;
        bool refilled;
    } const expected[] = {{3, 1, 16, 1, 100, false}, {2, 2, 24, 2, 50, true}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Int(inks[i], "type"), expected[i].type);
        EXPECT_EQ(Int(inks[i], "color"), expected[i].color);
        EXPECT_EQ(Int(inks[i], "id"), expected[i].id);
        EXPECT_EQ(Int(inks[i], "inksupply-level"), 0);
        EXPECT_EQ(Int(inks[i], "state"), 0);
        EXPECT_EQ(Int(inks[i], "inksupply-OEM-code"), expected[i].oem);
        EXPECT_EQ(Bool(inks[i], "inksupply-is-refilled"), expected[i].refilled);
        // The percentage is the last byte of the record: 0x64 is 100 and 0x32 is 50.
        EXPECT_EQ(Int(inks[i], "inksupply-percent"), expected[i].percent);
    }
    // The ten keys of ExpectSharedStatus plus the two arrays. The total also catches a key that
    // should not be there.
    EXPECT_EQ(d.GetCount(), 12u);
}

TEST(DeviceStateFamilies, NallowWorkedString)
{
    ADictionary d;
    std::string rest;
    ASSERT_EQ(ParseFamily("ANallowDeviceStateParserFactory", kNallowString, d, &rest), "");
    EXPECT_EQ(rest, "");
    ExpectSharedStatus(d);
    // The first digit of each scanned record carries the flags: C is 1100, a pen with an ink, and
    // 8 is 1000, a pen only. That makes 2 pens and 1 ink, and since the last record lacks the ink
    // bit, the ink has a record of its own.
    EXPECT_EQ(Int(d, "pen-ink-records-count"), 2);
    EXPECT_EQ(Int(d, "pen-count"), 2);
    EXPECT_EQ(Int(d, "ink-count"), 1);
    EXPECT_TRUE(Bool(d, "pen-ink-records-separated"));
    ExpectPens(Records(d, "pen-info"));

    auto inks = Records(d, "inksupply-info");
    ASSERT_EQ(inks.size(), 1u);
    EXPECT_EQ(Int(inks[0], "type"), 1);
    EXPECT_EQ(Int(inks[0], "color"), 0);
    EXPECT_EQ(Int(inks[0], "id"), 4);
    EXPECT_EQ(Int(inks[0], "inksupply-level"), 0);
    EXPECT_EQ(Int(inks[0], "state"), 1);
    EXPECT_EQ(Int(inks[0], "inksupply-OEM-code"), 2);
    EXPECT_TRUE(Bool(inks[0], "inksupply-is-refilled"));
    // 0x6B is 107, so a level above 100 is passed on as it stands and not capped.
    EXPECT_EQ(Int(inks[0], "inksupply-percent"), 107);

    struct Cartridge {
        bool wrongSlot, starter;
        int subState, dropVolume;
        bool virgin, nonQV, unknown, acknowledgement;
    };
    auto expectCartridge = [](ADictionary const& r, Cartridge const& c) {
        EXPECT_EQ(Bool(r, "is-in-wrong-slot"), c.wrongSlot);
        EXPECT_EQ(Bool(r, "is-starter-cartridge"), c.starter);
        EXPECT_EQ(Int(r, "pen-sub-state"), c.subState);
        EXPECT_EQ(Int(r, "drop-volume"), c.dropVolume);
        EXPECT_EQ(Bool(r, "is-virgin-pen"), c.virgin);
        EXPECT_EQ(Bool(r, "is-non-qv-ink"), c.nonQV);
        EXPECT_EQ(Bool(r, "is-unknown-ink-supply"), c.unknown);
        EXPECT_EQ(Bool(r, "has-acknowledgement-pen"), c.acknowledgement);
    };
    auto heads = Records(d, "printhead-smart-printing-info");
    ASSERT_EQ(heads.size(), 2u);
    // D0123A: D is 1101, so both flags are set and the sub-state is 1; 0x123 is a drop volume of
    // 291; A is 1010, so the pen is virgin and the supply unknown, and the other two flags are
    // clear.
    expectCartridge(heads[0], {true, true, 1, 291, true, false, true, false});
    // 20456F: 2 is 0010, so no flags and sub-state 2; 0x456 is 1110; F sets all four closing
    // flags.
    expectCartridge(heads[1], {false, false, 2, 1110, true, true, true, true});
    auto inkCartridges = Records(d, "ink-smart-printing-info");
    ASSERT_EQ(inkCartridges.size(), 1u);
    // 10789C: 1 is 0001, so sub-state 1; 0x789 is 1929; C is 1100, virgin and non-QV. This third
    // record goes to the ink because the two pens have consumed theirs.
    expectCartridge(inkCartridges[0], {false, false, 1, 1929, true, true, false, false});
}

TEST(DeviceStateFamilies, FamilyDifferences)
{
    // DaskCropped reads no pens, ink supplies or Z field.
    ADictionary cropped;
    ASSERT_EQ(ParseFamily("ADaskCroppedDeviceStateParserFactory", ";S:0380c9808603000005", cropped), "");
    EXPECT_FALSE(Has(cropped, "pen-info"));
    EXPECT_FALSE(Has(cropped, "inksupply-info"));
    EXPECT_EQ(Int(cropped, "printer-state"), 5);

    // Pemmock parses exactly as Drusk.
    char const drusk[] = ";S:0380c98086030000052C4830A6485C12D324123456B;Z:,05D0123A20456F10789C"
                         ",0eAAAABBBBCC10,0fAAAABBBB0F0F";
    ADictionary a, b;
    ASSERT_EQ(ParseFamily("ADruskDeviceStateParserFactory", drusk, a), "");
    ASSERT_EQ(ParseFamily("APemmockDeviceStateParserFactory", drusk, b), "");
    // Compares the whole dictionaries, so a key present in only one of them fails as well.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(Has(a, "additional-ink-level-acknowledgement"));

    // Mawren without a counter parses, without "dynamic-counter-info"; with one it reads it.
    char const mawren[] = ";S:0480c98086030000500005"
                          "0C4830A6485C12D32";
    ADictionary plain, counted;
    ASSERT_EQ(ParseFamily("AMawrenDeviceStateParserFactory", mawren, plain), "");
    EXPECT_FALSE(Has(plain, "dynamic-counter-info"));
    EXPECT_EQ(Int(plain, "wax-spittoon-level-trigger"), 5);
    EXPECT_EQ(Int(plain, "printer-state"), 5);
    // The joined string is a temporary, and its c_str() stays valid because ParseFamily returns
    // before the full expression ends.
    ASSERT_EQ(ParseFamily("AMawrenDeviceStateParserFactory", (std::string(mawren) + "CTR:202 64;").c_str(), counted),
              "");
    EXPECT_EQ(Int(counted, "dynamic-counter-info"), 202);
    EXPECT_EQ(Int(counted, "battery-level-percent"), 64);

    // Corvel without ",0C" fails there, after the ",05" and ",06" keys.
    ADictionary corvel;
    EXPECT_EQ(ParseFamily("ACorvelDeviceStateParserFactory",
                          ";S:0380c98086030000052C4830A6485C12D324123456B;Z:,05D0123A20456F10789C,06FF", corvel),
              "AStripThruStringParser::Parse(), string \",0C\" is not found");
    // A failed parse does not empty the dictionary: the blocks read before the missing key are
    // still there, and those after it are not.
    EXPECT_TRUE(Has(corvel, "ink-smart-printing-info"));
    EXPECT_TRUE(Has(corvel, "backside-barcode-media-error"));
    EXPECT_FALSE(Has(corvel, "cd-printing-supported"));

    // OstridPS needs ";Z:" only.
    ADictionary ostrid;
    EXPECT_EQ(
        ParseFamily("AOstridPSDeviceStateParserFactory", ";S:0380c98086030000052C4830A6485C12D324123456B;Z:", ostrid),
        "");
    // Qelta reports reserve mode supported and not active, whatever the character says.
    ADictionary qelta;
    // This is the string in which AHalvern finds reserve mode active, so a false here cannot come
    // from the input.
    ASSERT_EQ(ParseFamily("AQeltaDeviceStateParserFactory", kHalvernString, qelta), "");
    EXPECT_TRUE(Bool(qelta, "reserve-mode-supported"));
    EXPECT_FALSE(Bool(qelta, "in-reserve-mode"));
}

// A character outside the 16-bit range is two units: a field that takes one
// of them is refused by name, never with an empty message.
TEST(DeviceStateFamilies, CharacterCutInTwoIsNamed)
{
    // The four bytes are one UTF-8 character and two UTF-16 units. The strings put it right after
    // the prefix, one character later and further into the fields, so different entries meet it.
    // The third literal is broken after \x80 because a hex escape would otherwise run on into the
    // zeros.
    for (char const* status : {";S:\xF0\x9F\x98\x80", ";S:0\xF0\x9F\x98\x80",
                               ";S:0000000000\xF0\x9F\x98\x80"
                               "000000000000"}) {
        ADictionary result;
        std::string const message = ParseFamily("AQeltaDeviceStateParserFactory", status, result);
        EXPECT_FALSE(message.empty()) << status;
    }
    ADictionary result;
    EXPECT_EQ(ParseFamily("AQeltaDeviceStateParserFactory", ";S:0\xF0\x9F\x98\x80", result),
              "The device state holds a character beyond U+FFFF, which its fields do not take");
}

TEST(DeviceStateFamilies, RegistryAndFactories)
{
    EXPECT_EQ(IDeviceStateParserFactory::GetRegisteredNames().size(), 28u);
    // The families are already registered when the test starts, so this is a second registration,
    // and it must add no names.
    RegisterDeviceStateParserFamilies();
    EXPECT_EQ(IDeviceStateParserFactory::GetRegisteredNames().size(), 28u);
    // A name in lower case, a shortened name and an empty one: the lookup takes the exact class
    // name only.
    for (char const* name : {"ahalverndevicestateparserfactory", "AHalvern", ""}) {
        try {
            IDeviceStateParserFactory::Create(AQVString(name));
            ADD_FAILURE() << name;
        } catch (AQVBadParameterException const& e) {
            // Searches within the message, which may carry a code after the text.
            EXPECT_NE(std::string(e.GetMessage())
                          .find("Bad device state parser factory type in IDeviceStateParserFactory::Create"),
                      std::string::npos);
        }
    }
    // Two parsers of one factory are independent and alike.
    IDeviceStateParserFactory* factory =
        IDeviceStateParserFactory::Create(AQVString("ANallowDeviceStateParserFactory"));
    auto first = factory->CreateParser();
    auto second = factory->CreateParser();
    // Zero means the last reference is gone, so neither parser holds on to the factory, and both
    // are used after it.
    EXPECT_EQ(factory->Release(), 0);
    ADictionary a, b;
    // Parsing consumes the text, so each parser needs a string of its own.
    AQVString s1(kNallowString), s2(kNallowString);
    first->Parse(s1, a);
    second->Parse(s2, b);
    EXPECT_TRUE(a == b);
}

TEST(DeviceStateFamilies, CartridgeStatesForType)
{
    // Starts with a stray value to show that the call replaces the contents and does not add to
    // them.
    std::vector<int> states{99};
    GetCartridgeStatesForType(2, states);
    ASSERT_EQ(states.size(), 13u);
    EXPECT_EQ(states.back(), 12);
    for (int type : {1, 3}) {
        GetCartridgeStatesForType(type, states);
        // 0 to 12 make 13 states, the middle group 6 and 19 to 32 another 14, so 33 in all.
        ASSERT_EQ(states.size(), 33u);
        // Positions 12 to 19 span both joins of the list and pin 13 to its place after 18.
        EXPECT_EQ(std::vector<int>(states.begin() + 12, states.begin() + 20),
                  (std::vector<int>{12, 14, 15, 16, 17, 18, 13, 19}));
        EXPECT_EQ(states.back(), 32);
    }
    // The values just outside the range 1 to 3. The vector still holds the 33 states from the loop
    // above, so it must be cleared for an unknown type too.
    for (int type : {0, 4}) {
        GetCartridgeStatesForType(type, states);
        EXPECT_TRUE(states.empty());
    }
}

}  // namespace
