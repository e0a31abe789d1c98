/*
 * Checks the fixed tables that translate between names and numbers: status tags, pen
 * configurations, media and product codes, and colour options. The tag tests go through ToName and
 * ToValue, which pick the conversion by a table's short name, so one list of cases serves both
 * directions. Tag and code lookups throw AQVNotFoundException for unknown input, whereas the ink
 * group and colour space functions always return a number for the inputs tried here.
 */
#include <printerinfo/APrinterInfoMaps.h>
#include <printerinfo/ColorOptions.h>
#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>

using trvutils::AQVNotFoundException;
using trvutils::AQVString;

namespace {

// One pair of number and name; table selects the conversion functions that the pair is run
// through.
struct TagCase {
    char const* table;
    int value;
    char const* name;
};

// Both directions hold the same pairs: first, last and a few in between.
TagCase const kTagCases[] = {
    {"ink", 0, "kPenColorK"},
    {"ink", 14, "kPenColorKC"},
    {"ink", 17, "kPenColorPK"},
    {"ink", 22, "kPenColorMK"},
    {"type", 3, "kCartridgeTypeComboPen"},
    {"state", 0, "kCartridgeStateNormal"},
    {"state", 32, "kCartridgeStateReserveMode_NotInstalled"},
    {"internal", 7, "kOpeningPrinterConnectionInternalError"},
    {"printer", 0, "kIdleState"},
    {"printer", 87, "kWarmUpState"},
    {"printer", 99, "kCDManualLoadRequiredErrorState"},
    {"printer", 123, "kReportingFatalMessageState"},
};

// The last return takes "printer" and also any name not matched above, so a new table needs its
// own branch here and in ToValue.
AQVString ToName(std::string const& table, int value)
{
    if (table == "ink")
        return InkColorTypeToTagName(value);
    if (table == "type")
        return CartridgeTypeToTagName(value);
    if (table == "state")
        return CartridgeStateToTagName(value);
    if (table == "internal")
        return QVInternalErrorToTagName(value);
    return PrinterStateToTagName(value);
}

// The reverse of ToName, with the same branches in the same order.
int ToValue(std::string const& table, AQVString const& name)
{
    if (table == "ink")
        return TagNameToInkColorType(name);
    if (table == "type")
        return TagNameToCartridgeType(name);
    if (table == "state")
        return TagNameToCartridgeState(name);
    if (table == "internal")
        return TagNameToQVInternalError(name);
    return TagNameToPrinterState(name);
}

TEST(StatusVocabulary, BothDirectionsAgree)
{
    for (TagCase const& c : kTagCases) {
        SCOPED_TRACE(c.name);
        // The name is compared as a std::string, so the characters are checked and not the
        // addresses of two literals.
        EXPECT_EQ(std::string(ToName(c.table, c.value).GetUTF8String()), c.name);
        EXPECT_EQ(ToValue(c.table, AQVString(c.name)), c.value);
    }
}

TEST(StatusVocabulary, ValuesOutsideTheTablesRaise)
{
    for (std::string table : {"ink", "type", "state", "internal", "printer"}) {
        SCOPED_TRACE(table);
        EXPECT_THROW(ToName(table, -1), AQVNotFoundException);
        // 124 is one past 123, the highest printer state in the cases above, so it lies outside
        // even the longest range tried here.
        EXPECT_THROW(ToName(table, 124), AQVNotFoundException);
        EXPECT_THROW(ToValue(table, AQVString("kNothing")), AQVNotFoundException);
    }
    // EXPECT_THROW would check only the type. Catching the exception by hand lets the test read
    // its text, and FAIL() reports the case where nothing was thrown.
    try {
        PrinterStateToTagName(124);
        FAIL();
    } catch (AQVNotFoundException const& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid (not mapped to tag name) PrinterState value"), std::string::npos);
    }
}

TEST(StatusVocabulary, ErrorsAndEventTypesByName)
{
    EXPECT_EQ(TagNameToStatusError("kNoError"), 0);
    EXPECT_EQ(TagNameToStatusError("kCancelingError"), 12);
    EXPECT_EQ(TagNameToStatusError("kCartridgeNotSupportedError"), 30);
    EXPECT_EQ(TagNameToStatusEventType("kFatalEventType"), 5);
    // Names must match exactly: a change of case here, or a trailing space in the next line, makes
    // them unknown.
    EXPECT_THROW(TagNameToStatusEventType("kfataleventtype"), AQVNotFoundException);
    EXPECT_THROW(TagNameToStatusError("kNoError "), AQVNotFoundException);
}

TEST(StatusVocabulary, PenConfigurationInkGroups)
{
    // A name that is not in the table gives 0 instead of an exception, and the match is
    // case-sensitive: "black-only" has 1 group, "Black-only" has 0.
    struct Case {
        char const* name;
        int groups;
    } const cases[] = {
        {"black-only", 1},
        {"black-and-color", 3},
        {"black-and-colorCCMMY", 6},
        {"color-and-photo", 6},
        {"color-blue-gray", 26},
        {"Black-only", 0},
        {"", 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(GetPenConfigurationInkGroups(AQVString(c.name)), c.groups) << c.name;
}

TEST(PrinterInfoMaps, AliasesShareCodes)
{
    APrinterInfoMaps maps;
    // Several names may stand for one code, as with kRMMellick, kRMDostrow and kRMKetterby for 7,
    // so a code cannot be turned back into a single name. The invalid types are ordinary entries
    // with codes of their own.
    struct Case {
        APrinterInfoMaps::MapType map;
        char const* name;
        int code;
    } const cases[] = {
        {APrinterInfoMaps::kRMMediaMap, "kRMMellick", 7},
        {APrinterInfoMaps::kRMMediaMap, "kRMDostrow", 7},
        {APrinterInfoMaps::kRMMediaMap, "kRMKetterby", 7},
        {APrinterInfoMaps::kMediaTypeMap, "kQVMellick", 17},
        {APrinterInfoMaps::kMediaTypeMap, "kQVKetterby", 17},
        {APrinterInfoMaps::kMediaTypeMap, "kQVPallerby", 18},
        {APrinterInfoMaps::kMediaTypeMap, "kQVBlandry", 18},
        {APrinterInfoMaps::kMediaTypeMap, "kQVStennor", 21},
        {APrinterInfoMaps::kMediaTypeMap, "kQVWessory", 21},
        {APrinterInfoMaps::kMediaTypeMap, "kQVInvalidMediaType", 32},
        {APrinterInfoMaps::kProductTypeMap, "kQVInvalidProductType", 31},
        {APrinterInfoMaps::kRMProductMap, "kRMCorvel", 15},
    };
    for (Case const& c : cases)
        EXPECT_EQ(APrinterInfoMaps::GetCode(maps.GetMap(c.map), AQVString(c.name)), c.code) << c.name;
}

TEST(PrinterInfoMaps, MissingKeyNamesTheKeyAndKeepsTheMap)
{
    APrinterInfoMaps maps;
    // Remembers the map's address before the failed lookup. The checks at the end show that the
    // failure neither replaced the map nor stopped later lookups from working.
    APrinterInfoMaps::CodeMap const* built = &maps.GetMap(APrinterInfoMaps::kRMProductMap);
    try {
        maps.GetRMProductCode("kRMNoSuch");
        FAIL();
    } catch (AQVNotFoundException const& e) {
        EXPECT_NE(std::string(e.what()).find("EXCEPTION. The key [kRMNoSuch] is not found."), std::string::npos);
    }
    EXPECT_EQ(&maps.GetMap(APrinterInfoMaps::kRMProductMap), built);
    EXPECT_EQ(maps.GetRMProductCode("kRMWrexel"), 1);
}

TEST(ColorOptions, ColourSpaceOfAnID)
{
    // The IDs fall into three results: 1, 5 and 8 give 0, 3 and 7 give 4, and 0, 9 and the largest
    // 32-bit value give 3. An ID beyond the known ones therefore gets the same answer as ID 0.
    struct Case {
        unsigned int id;
        int space;
    } const cases[] = {{0, 3}, {1, 0}, {3, 4}, {5, 0}, {7, 4}, {8, 0}, {9, 3}, {0xFFFFFFFFu, 3}};
    for (Case const& c : cases)
        EXPECT_EQ(ColorOptionsIDToColorSpace(c.id), c.space) << c.id;
}

}  // namespace
