#include "render/DiscRing.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Millimetres(double tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", tenths / 10);
    return text;
}

}  // namespace

DiscRing SettleDiscRing(double outer, double inner, std::optional<double> defaultOuter,
                        std::optional<double> defaultInner)
{
    DiscRing ring;
    // Negative or not-a-number diameters come only from broken input: missing.
    const auto given = [](double d) { return d > 0; };
    if (!given(outer)) {
        if (defaultOuter && given(*defaultOuter)) {
            outer = *defaultOuter;
            ring.corrections.push_back("No outer diameter of the printable area: the printer's " + Millimetres(outer) +
                                       " is used");
        } else {
            outer = 0;
        }
    }
    if (!given(inner)) {
        if (defaultInner && given(*defaultInner)) {
            inner = *defaultInner;
            ring.corrections.push_back("No inner diameter of the printable area: the printer's " + Millimetres(inner) +
                                       " is used");
        } else {
            inner = 0;
        }
    }
    if (inner > outer && given(outer)) {
        ring.corrections.push_back("The inner diameter of the printable area (" + Millimetres(inner) +
                                   ") is larger than the outer one (" + Millimetres(outer) + "): the two are swapped");
        std::swap(inner, outer);
    }
    if (given(outer) && inner == outer) {
        std::string what = "The inner and outer diameters of the printable area are equal (" + Millimetres(outer) + ")";
        if (defaultOuter && defaultInner && given(*defaultOuter) && *defaultInner < *defaultOuter) {
            outer = *defaultOuter;
            inner = std::max(0.0, *defaultInner);
            what += ": the printer's " + Millimetres(inner) + " and " + Millimetres(outer) + " are used";
        } else {
            what += ": nothing is printed";
        }
        ring.corrections.push_back(what);
    }
    ring.outer = outer;
    ring.inner = inner;
    return ring;
}

double RimOfModel(std::optional<double> defaultOuter)
{
    if (!defaultOuter || !(*defaultOuter > 0) || !(*defaultOuter < kFullSizeDisc))
        return 0;
    return kFullSizeDisc - *defaultOuter;
}

DiscRing WithinDisc(DiscRing ring, double disc, double rim)
{
    disc = std::max(0.0, disc);
    if (!(ring.outer <= disc)) {
        const double outer = std::max(0.0, disc - std::max(0.0, rim));
        ring.corrections.push_back("The outer diameter of the printable area (" + Millimetres(ring.outer) +
                                   ") is larger than the " + Millimetres(disc) + " disc: " + Millimetres(outer) +
                                   " is used");
        ring.outer = outer;
    }
    ring.inner = std::min(ring.inner, ring.outer);
    return ring;
}
