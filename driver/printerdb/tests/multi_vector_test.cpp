/*
 * Pins the cell layout of multi_vector and the tables of AJobSettingsParser. In a multi_vector the
 * first dimension varies fastest, and indexing, resizing and iteration all follow that one flat
 * order. The parser tests cover the ordering of value sets, the life of a setting's record from
 * creation to reset, and the lookup of nodes in a loaded database.
 */
#include <printerdb/multi_vector.h>

#include <printerdb/AJobSettingsParser.h>

#include "JSRuleSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Index = std::vector<std::size_t>;
using jsrules_test::Failure;

namespace {

TEST(MultiVector, FlatIndexChecksOnlyTheCellCount)
{
    // With sizes {2, 3} the flat index is first + 2 * second, so {1, 2} gives 5. Single
    // coordinates are not held to their own size: {3, 0} gives 3, the same cell as {1, 1}, while
    // {0, 3} gives 6 and is refused because there are only 6 cells.
    struct Case {
        Index index;
        char const* expected;  // flat index or error
    } const cases[] = {
        {{1, 2}, "5"},
        {{0, 0}, "0"},
        {{1, 1}, "3"},
        {{3, 0}, "3"},
        {{0, 3}, "Index out of bounds in multi_vector::GetCellIdx"},
        {{1}, "Wrong number of dimensions in multi_vector::GetCellIdx"},
        {{1, 1, 0}, "Wrong number of dimensions in multi_vector::GetCellIdx"},
    };
    multi_vector<int> v;
    v.resize({2, 3});
    EXPECT_EQ(v.GetCellCount(), 6u);
    for (Case const& c : cases) {
        std::string result;
        std::string failure = Failure([&] { result = std::to_string(v.GetCellIdx(c.index)); });
        EXPECT_EQ(failure.empty() ? result : failure, c.expected);
    }
}

TEST(MultiVector, ResizeKeepsFlatCellsAndRefusesTenDimensions)
{
    multi_vector<int> v;
    v.resize({});
    // With no dimensions the product of sizes is 1, so there is one cell, reached by the empty
    // index.
    EXPECT_EQ(v.GetCellCount(), 1u);
    EXPECT_EQ(v.GetCellIdx({}), 0u);

    v.resize({2, 2});
    // i % 2 and i / 2 undo the flat formula, so flat cell i receives i + 10.
    for (std::size_t i = 0; i < 4; ++i)
        v.GetCell(v.MakeIndex(i % 2, i / 2)) = static_cast<int>(i + 10);
    v.resize({3, 2});
    std::vector<int> cells;
    for (std::size_t i = 0; i < 6; ++i)
        cells.push_back(v.GetCell(v.MakeIndex(i % 3, i / 3)));
    // Values keep their flat position, not their coordinates: 12 was at (0, 1) and is now at (2,
    // 0). Added cells hold 0.
    EXPECT_EQ(cells, (std::vector<int>{10, 11, 12, 13, 0, 0}));

    v.resize(Index(9, 2));
    EXPECT_EQ(v.GetCellCount(), 512u);
    // The number of dimensions is what counts, since ten of size 1 would need just one cell. A
    // refused resize must leave sizes and cells as they were, which the next two checks confirm.
    EXPECT_EQ(Failure([&] { v.resize(Index(10, 1)); }), "Too many dimensions in multi_vector::resize");
    EXPECT_EQ(v.GetDims(), Index(9, 2));
    EXPECT_EQ(v.GetCellCount(), 512u);
}

TEST(MultiVector, MakeIndexTakesAsManyAsThereAreDimensions)
{
    multi_vector<int> v;
    v.resize({4, 4, 4});
    // Surplus arguments are dropped. Too few give a short index, which GetCellIdx would then
    // refuse for its number of dimensions.
    EXPECT_EQ(v.MakeIndex(1, 2, 3, 4, 5), (Index{1, 2, 3}));
    EXPECT_EQ(v.MakeIndex(1), (Index{1}));
    EXPECT_EQ(v.MakeIndex(), Index{});
}

TEST(MultiVector, OdometerVisitsCellsInFlatOrder)
{
    multi_vector<int> v;
    v.resize({2, 3});
    std::vector<Index> visited;
    for (auto it = v.begin(); !(it == v.end()); ++it)
        visited.push_back(it.GetIndex());
    EXPECT_EQ(visited, (std::vector<Index>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    auto end = v.end();
    // Advancing the end iterator leaves it at the end.
    ++end;
    EXPECT_TRUE(end == v.end());
    // The end iterator's index equals the sizes, which is no cell, so it must not be used for
    // access.
    EXPECT_EQ(v.end().GetIndex(), (Index{2, 3}));

    // Nine dimensions of mixed sizes: every cell once, in flat order.
    multi_vector<std::size_t> big;
    // Dimensions of size 1 have to carry straight on to the next one. The sizes multiply to 48,
    // the number of steps expected below.
    big.resize({2, 1, 3, 1, 2, 1, 2, 1, 2});
    std::size_t expected = 0;
    for (auto it = big.begin(); !(it == big.end()); ++it) {
        EXPECT_EQ(big.GetCellIdx(it.GetIndex()), expected);
        *it = expected++;
    }
    EXPECT_EQ(expected, big.GetCellCount());
    EXPECT_EQ(expected, 48u);
}

TEST(MultiVector, ZeroDimensionHasNoCells)
{
    multi_vector<int> v;
    v.resize({2, 0});
    EXPECT_EQ(v.GetCellCount(), 0u);
    // Comparing begin with end does not tell whether there are cells: they differ for {2, 0} and
    // match for {0}, though neither has one. GetCellCount gives the answer for both.
    EXPECT_FALSE(v.begin() == v.end());
    EXPECT_EQ(Failure([&] { v.GetCell({0, 0}); }), "Index out of bounds in multi_vector::GetCellIdx");
    v.resize({0});
    EXPECT_TRUE(v.begin() == v.end());
}

TEST(JobSettingsParserTables, ValueSetsCompareByDefaultThenNames)
{
    using Set = AJobSettingsParser::ValidValueSet;
    // The default is compared first and the names decide only between equal defaults: {"b"} with
    // default "a" sorts before {"a"} with default "b". A list of names that begins another sorts
    // before it.
    struct Case {
        Set a;
        Set b;
        bool equal;
        bool less;
    } const cases[] = {
        {{{"a"}, "b"}, {{"a"}, "b"}, true, false},
        {{{"b"}, "a"}, {{"a"}, "b"}, false, true},
        {{{"a"}, "x"}, {{"a", "b"}, "x"}, false, true},
        {{{"a", "c"}, "x"}, {{"a", "b"}, "x"}, false, false},
        {{{}, ""}, {{}, ""}, true, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TEST(JobSettingsParserTables, RecordsAreMadeByTheEntryAndRequiredByGetSettingData)
{
    jsrules_test::TestParser parser;
    trvutils::ISetting* media = parser.Setting("Media");
    EXPECT_EQ(Failure([&] { parser.GetSettingData(media); }),
              "Setting not found in AJobSettingsParser::GetSettingData");
    // SettingDataFor creates the record on demand, whereas GetSettingData only finds existing ones
    // and otherwise fails.
    AJobSettingsParser::SettingData& made = parser.SettingDataFor(media);
    EXPECT_EQ(made.fNode, nullptr);
    EXPECT_TRUE(made.fPossibleValues.empty() && made.fValueOrder.empty() && made.fValidRuleOrder.empty() &&
                made.fDefaultRuleOrder.empty() && made.fParents.empty());
    EXPECT_FALSE(made.fSingleValidValue || made.fHasInitFunction || made.fIsMatrix);
    made.fIsMatrix = true;
    // Comparing addresses shows that both calls give the same record, so a change made through one
    // reference is seen through the other.
    EXPECT_EQ(&parser.GetSettingData(media), &made);
    // This removes the record, so the reference made is not used from here on.
    parser.ResetSettingData();
    EXPECT_EQ(Failure([&] { parser.GetSettingData(media); }),
              "Setting not found in AJobSettingsParser::GetSettingData");
}

TEST(JobSettingsParserTables, NodesOfTheModelAreFoundOnce)
{
    // Declared before the parser, which gets a plain pointer to it, so that the database is
    // released last.
    auto manager = jsrules_test::LoadRulesDatabase();
    jsrules_test::TestParser parser(manager.Get());
    AAttribute* values = parser.GetSettingValuesNode(trvutils::AQVString("Media"));
    EXPECT_EQ(values->GetPath().GetPath().GetUTF8String(),
              std::string("tamsel printers model-r job-settings Media possible-values"));
    // Asking again must return the very same node, not an equal copy.
    EXPECT_EQ(parser.GetSettingValuesNode(trvutils::AQVString("Media")), values);
    EXPECT_EQ(parser.GetJobSettingsNode()->GetParent(), parser.GetPrinterNode());
    // Some failure is required here, but its wording is left open.
    EXPECT_NE(Failure([&] { parser.GetSettingValuesNode(trvutils::AQVString("Nope")); }), "");
}

}  // namespace
