/*
 * Does the plain arithmetic of margins and limits for custom paper.
 */
#include <rasterjob/CustomPaperCheck.h>

CustomPaperRects ApplyCustomPaperMargins(PaperRect const& paper, PaperRect const& m)
{
    double const h = paper[2] - paper[0];
    double const w = paper[3] - paper[1];
    // The origin moves to the printable corner: 100 x 100 paper with margins of 5 gives {-5, -5,
    // 95, 95} and {0, 0, 90, 90}.
    return {{-m[0], -m[1], h - m[0], w - m[1]}, {0, 0, h - m[0] - m[2], w - m[1] - m[3]}};
}

bool CustomPaperFitsLimits(PaperRect const& paper, PaperRect const& limits)
{
    double const length = paper[2] - paper[0];
    double const width = paper[3] - paper[1];
    return length >= limits[0] && width >= limits[1] && length <= limits[2] && width <= limits[3];
}
