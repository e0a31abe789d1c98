/*
 * Checks how a path text is split into components at blanks, edited by level and joined back into
 * text. Levels count from 0, and a bad level raises and leaves the path as it was.
 */
#include <printerdb/AAttributePath.h>

#include "TreeSupport.h"

#include <gtest/gtest.h>

using trvutils::AQVString;

namespace {

std::vector<std::string> Components(AAttributePath const& path)
{
    std::vector<std::string> out;
    for (AQVString const& c : path.GetComponents())
        out.push_back(Text(c));
    return out;
}

struct SplitCase {
    char const* text;
    std::vector<std::string> components;
};

TEST(AttributePath, SplitsAtEveryBlankAndJoinsBack)
{
    // Every blank separates, so two in a row leave an empty component and a leading blank puts one
    // in front. That makes joining exact. Empty text gives no components, not a single empty one.
    SplitCase const cases[] = {
        {"a b c", {"a", "b", "c"}}, {"a  b", {"a", "", "b"}}, {" a", {"", "a"}}, {"tamsel", {"tamsel"}}, {"", {}},
    };
    for (SplitCase const& c : cases) {
        AAttributePath path(c.text);
        EXPECT_EQ(Components(path), c.components) << c.text;
        EXPECT_EQ(Text(path.GetPath()), c.text) << c.text;
    }
}

TEST(AttributePath, EditsComponentsAndRebuildsTheText)
{
    AAttributePath path("a b c");
    EXPECT_EQ(Text(path.GetPath()), "a b c");
    path.AddPathComponent(AQVString("d"));
    EXPECT_EQ(Text(path.GetPath()), "a b c d");
    path.RemovePathComponent(AAttributePath::kLastLevel);
    EXPECT_EQ(Text(path.GetPath()), "a b c");
    // One level may be replaced by several components, or by none: the empty path below removes x
    // and leaves "a y c".
    path.ReplacePathComponent(1, AAttributePath("x y"));
    EXPECT_EQ(Components(path), (std::vector<std::string>{"a", "x", "y", "c"}));
    path.ReplacePathComponent(1, AAttributePath(""));
    EXPECT_EQ(Text(path.GetPath()), "a y c");
    EXPECT_EQ(Text(AAttributePath(path, AQVString("z")).GetPath()), "a y c z");
    // The second argument is an end level, cut to the path's length. As an end and not a count, it
    // makes SubPath(1, 1) an error in the next test.
    EXPECT_EQ(path.SubPath(0, 10).size(), 3u);
    EXPECT_EQ(path.SubPath(0, 2).size(), 2u);
}

TEST(AttributePath, BadLevelsRaiseAndLeaveThePath)
{
    // Three components allow levels 0 to 2, so 3 is the first bad one. An empty path has no last
    // level to remove.
    AAttributePath path("a b c");
    struct {
        std::function<void()> call;
        char const* message;
    } const cases[] = {
        {[&] { path.RemovePathComponent(3); }, "Bad level value in AAttributePath::RemovePathComponent"},
        {[&] { path.GetPathComponent(3); },
         "Invalid level passed to AAttributePath::GetPathComponent - see log for details"},
        {[&] { path.ReplacePathComponent(5, AAttributePath("x")); },
         "Invalid level passed to AAttributePath::ReplacePathComponent"},
        {[&] { path.SubPath(1, 1); }, "Bad start level passed to AAttributePath::SubPath"},
        {[] { AAttributePath().RemovePathComponent(AAttributePath::kLastLevel); },
         "Bad level value in AAttributePath::RemovePathComponent"},
    };
    for (auto const& c : cases) {
        int code = 0;
        EXPECT_EQ(RaisedMessage(c.call, &code), c.message);
        EXPECT_EQ(code, trvutils::kTamselBadParameterError);
        // The same path serves all cases, so a call that changed it before raising would show
        // here.
        EXPECT_EQ(Text(path.GetPath()), "a b c");
    }
}

}  // namespace
