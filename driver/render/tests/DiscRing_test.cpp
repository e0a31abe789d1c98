// The ring a job prints: missing, swapped and equal diameters mended, the
// rim held within the page's disc, and each correction said.
#include "render/DiscRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs SettleDiscRing over asked and default diameters in tenths of a millimetre, then checks the
// wording of the notes and which list they go to.
TEST(DiscRing, SettlesTheDiametersAskedFor)
{
    // An empty optional stands for a model without default diameters.
    const std::optional<double> none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double outer, inner;
        std::optional<double> defaultOuter, defaultInner;
        double wantOuter, wantInner;
        // Counts the notes of both lists together: 0 and 1190 give 2, one for the assumed outer
        // diameter and one for the swap.
        std::size_t corrections;
    } const cases[] = {
        {"a ring stands", 1180, 240, 1180, 240, 1180, 240, 0},
        {"custom ring stands", 1000, 400, 1180, 240, 1000, 400, 0},
        {"inner alone keeps the model's outer", 0, 400, 1180, 240, 1180, 400, 1},
        {"outer alone keeps the model's inner", 1000, 0, 1180, 240, 1000, 240, 1},
        {"nothing: the model's ring", 0, 0, 1180, 240, 1180, 240, 2},
        {"broken numbers count as missing", nan, -5, 1180, 240, 1180, 240, 2},
        {"swapped", 400, 1000, 1180, 240, 1000, 400, 1},
        {"equal: the model's ring", 600, 600, 1180, 240, 1180, 240, 1},
        {"inner alone past the model's outer: swapped", 0, 1190, 1180, 240, 1190, 1180, 2},
        {"no model defaults: nothing printed", 0, 400, none, none, 0, 400, 0},
        {"equal, no model defaults: nothing printed", 600, 600, none, none, 600, 600, 1},
    };
    // The trace names the table row in a failure message, since the expectations are shared by all
    // rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DiscRing ring = SettleDiscRing(c.outer, c.inner, c.defaultOuter, c.defaultInner);
        // Exact comparison of doubles is sound here, because the settled diameters are taken over
        // from the inputs and not calculated.
        EXPECT_EQ(ring.outer, c.wantOuter);
        EXPECT_EQ(ring.inner, c.wantInner);
        EXPECT_EQ(ring.corrections.size() + ring.assumed.size(), c.corrections);
    }
    // A diameter not given is no correction: the detail of the log says it.
    EXPECT_EQ(SettleDiscRing(0, 400, 1180, 240).assumed,
              std::vector<std::string>{"No outer diameter of the printable area: the printer's 118.0 mm is used"});
    // A filled-in diameter must appear only among the assumed ones; a note in corrections would
    // report it as a mistake in the request.
    EXPECT_TRUE(SettleDiscRing(0, 400, 1180, 240).corrections.empty());
    EXPECT_EQ(SettleDiscRing(1000, 0, 1180, 240).assumed,
              std::vector<std::string>{"No inner diameter of the printable area: the printer's 24.0 mm is used"});
}

// Runs WithinDisc on rings that fit, reach past the disc or have too wide a hole, then checks the
// rim derived from a model's default outer diameter.
TEST(DiscRing, NeverReachesPastTheDisc)
{
    // The rim is taken off the disc's diameter, not its radius: 800 less 20 gives 780. A rim wider
    // than the disc, 10 less 20, and a disc of -1 both end at 0 instead of going negative.
    struct Case {
        const char* what;
        double outer, inner, disc, rim;
        double wantOuter, wantInner;
        bool corrected;
    } const cases[] = {
        {"inside the disc", 1180, 240, 1200, 20, 1180, 240, false},
        {"to the edge of a full-size disc, as asked", 1200, 240, 1200, 20, 1200, 240, false},
        {"120 mm ring on an 80 mm disc: the model's rim", 1180, 240, 800, 20, 780, 240, true},
        {"120 mm ring on an 80 mm disc, no rim", 1180, 240, 800, 0, 800, 240, true},
        {"hole wider than the disc: nothing printed", 1180, 900, 800, 20, 780, 780, true},
        {"a rim wider than the disc", 1180, 240, 10, 20, 0, 0, true},
        {"no disc", 1180, 240, -1, 20, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ring is filled in by hand, without SettleDiscRing, so its corrections start empty
        // and any found later come from WithinDisc.
        DiscRing asked;
        asked.outer = c.outer;
        asked.inner = c.inner;
        const DiscRing ring = WithinDisc(asked, c.disc, c.rim);
        EXPECT_EQ(ring.outer, c.wantOuter);
        EXPECT_EQ(ring.inner, c.wantInner);
        // Only a reduced outer diameter leaves a note. The hole is narrowed silently, but in these
        // rows that happens only together with the outer one.
        EXPECT_EQ(!ring.corrections.empty(), c.corrected);
    }
    // The model's rim: what its default ring leaves of a full-size disc.
    EXPECT_EQ(RimOfModel(1180.0), 20);
    // A missing default, one larger than the full-size disc and a negative one all give no rim, so
    // a ring that is too large would then be cut to the disc's very edge.
    EXPECT_EQ(RimOfModel(std::nullopt), 0);
    EXPECT_EQ(RimOfModel(1300.0), 0);
    EXPECT_EQ(RimOfModel(-5.0), 0);
}

}  // namespace
