// A custom paper against the model's limits, and its rectangles with the
// model's margins.
#include <rasterjob/CustomPaperCheck.h>

#include <gtest/gtest.h>

namespace {

TEST(CustomPaper, MarginsMoveThePaperAroundAPageAtTheOrigin)
{
    // Margins are left, top, right and bottom in the rectangle's own order: 300 by 200 less 10 +
    // 20 and 5 + 15 leaves a page of 270 by 180, and the paper starts at -10, -5. The third paper
    // starts at 20, 30 yet gives the same result, so its offset is dropped.
    struct Case {
        PaperRect paper, margins, newPaper, newPage;
    } const cases[] = {
        {{0, 0, 300, 200}, {10, 5, 20, 15}, {-10, -5, 290, 195}, {0, 0, 270, 180}},
        {{0, 0, 300, 200}, {0, 0, 0, 0}, {0, 0, 300, 200}, {0, 0, 300, 200}},
        {{20, 30, 320, 230}, {10, 5, 20, 15}, {-10, -5, 290, 195}, {0, 0, 270, 180}},
    };
    for (Case const& c : cases) {
        CustomPaperRects const r = ApplyCustomPaperMargins(c.paper, c.margins);
        EXPECT_EQ(r.paper, c.newPaper);
        EXPECT_EQ(r.page, c.newPage);
    }
}

TEST(CustomPaper, LimitsHoldAtTheirEdgesAndNotOnePointPast)
{
    // {min length, min width, max length, max width}: not square, so a
    // swapped reading fails.
    PaperRect const limits{100, 50, 400, 300};
    // Length is the rectangle's first extent and width its second. The last case has width 350,
    // past the 300 for widths but below the 400 for lengths, so mixing up the two would let it
    // pass.
    struct Case {
        char const* name;
        double length, width;
        bool fits;
    } const cases[] = {
        {"inside", 200, 200, true},
        {"at the maximum width", 200, 300, true},
        {"one point wider", 200, 301, false},
        {"at the maximum length", 400, 200, true},
        {"one point longer", 401, 200, false},
        {"at the minimum width", 200, 50, true},
        {"one point narrower", 200, 49, false},
        {"at the minimum length", 100, 200, true},
        {"one point shorter", 99, 200, false},
        {"a width that only the length limits would allow", 200, 350, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CustomPaperFitsLimits({0, 0, c.length, c.width}, limits), c.fits);
    }
}

}  // namespace
