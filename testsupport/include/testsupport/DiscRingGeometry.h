// The printable ring of a disc label in page pixels, for tests of the disc
// mask and the disc clipper: two ellipses about the page centre (cx, cy)
// with the radii (rx[i], ry[i]); a pixel is painted where it lies in neither
// or both of them. Computed independently of the code under test: wholly
// inside or outside from the pixel's corners, the painted share of an edge
// pixel by sampling 32 x 32 points.
#ifndef TESTSUPPORT_DISCRINGGEOMETRY_H
#define TESTSUPPORT_DISCRINGGEOMETRY_H

#include <algorithm>
#include <cmath>

namespace testsupport {

struct DiscRingGeometry {
    double cx, cy, rx[2], ry[2];

    // 1 when the pixel box (x, y) lies wholly inside ellipse e, 0 when
    // wholly outside, -1 when the ellipse's edge crosses it.
    int Inside(int e, double x, double y) const
    {
        if (rx[e] <= 0 || ry[e] <= 0)
            return 0;
        const double x0 = (x - cx) / rx[e], x1 = (x + 1 - cx) / rx[e];
        const double y0 = (y - cy) / ry[e], y1 = (y + 1 - cy) / ry[e];
        const double fx = std::max(std::fabs(x0), std::fabs(x1)), fy = std::max(std::fabs(y0), std::fabs(y1));
        const double nx = x0 <= 0 && x1 >= 0 ? 0 : std::min(std::fabs(x0), std::fabs(x1));
        const double ny = y0 <= 0 && y1 >= 0 ? 0 : std::min(std::fabs(y0), std::fabs(y1));
        if (fx * fx + fy * fy < 1)
            return 1;
        if (nx * nx + ny * ny >= 1)
            return 0;
        return -1;
    }

    // The sampled share of pixel (x, y) in neither or both ellipses.
    double Share(double x, double y) const
    {
        constexpr int n = 32;
        int painted = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double px = x + (i + 0.5) / n - cx, py = y + (j + 0.5) / n - cy;
                const bool a = rx[0] > 0 && ry[0] > 0 && px * px / (rx[0] * rx[0]) + py * py / (ry[0] * ry[0]) < 1;
                const bool b = rx[1] > 0 && ry[1] > 0 && px * px / (rx[1] * rx[1]) + py * py / (ry[1] * ry[1]) < 1;
                painted += a == b;
            }
        return painted / double(n * n);
    }
};

}  // namespace testsupport

#endif
