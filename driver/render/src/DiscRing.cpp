/*
 * Settles the ring of a disc that may be printed, from diameters in tenths of a millimetre.
 * SettleDiscRing first fills in missing diameters, then swaps a reversed pair, then replaces an
 * equal one, noting each change as text in the ring. WithinDisc takes such a ring and holds it to
 * the size of a disc, adding to the same corrections. RimOfModel gives the margin that a caller
 * can hand to WithinDisc as the rim.
 */
#include "render/DiscRing.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
    // A missing diameter takes the printer's, when it has one; else it is 0.
    const auto settle = [&](double& diameter, std::optional<double> const& printers, char const* which) {
        if (given(diameter))
            return;
        if (printers && given(*printers)) {
            diameter = *printers;
            ring.assumed.push_back(std::string("No ") + which + " diameter of the printable area: the printer's " +
                                   Millimetres(diameter) + " is used");
        } else {
            diameter = 0;
        }
    };
    // Both diameters are settled before they are compared, since a filled-in one can be out of
    // order too: 0 and 1190 with a default outer of 1180 become 1180 and 1190, which are then
    // swapped.
    settle(outer, defaultOuter, "outer");
    settle(inner, defaultInner, "inner");
    // An outer diameter still 0 here had no default to take. It is not swapped, so 0 and 400 stay
    // as they are, a ring without area.
    if (inner > outer && given(outer)) {
        ring.corrections.push_back("The inner diameter of the printable area (" + Millimetres(inner) +
                                   ") is larger than the outer one (" + Millimetres(outer) + "): the two are swapped");
        std::swap(inner, outer);
    }
    if (given(outer) && inner == outer) {
        std::string what = "The inner and outer diameters of the printable area are equal (" + Millimetres(outer) + ")";
        // The printer's pair helps only if it has a width of its own; otherwise the equal
        // diameters stay. A negative default inner passes this test and is raised to 0 below.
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
    // The negated comparisons also turn not-a-number into 0. With the 1200 disc, a default of 1180
    // leaves a rim of 20.
    if (!defaultOuter || !(*defaultOuter > 0) || !(*defaultOuter < kFullSizeDisc))
        return 0;
    return kFullSizeDisc - *defaultOuter;
}

DiscRing WithinDisc(DiscRing ring, double disc, double rim)
{
    disc = std::max(0.0, disc);
    // The rim counts only when the ring is too large: 1180 on an 800 disc with rim 20 becomes 780,
    // while 1200 on a 1200 disc stands. The negated test also catches not-a-number.
    if (!(ring.outer <= disc)) {
        const double outer = std::max(0.0, disc - std::max(0.0, rim));
        ring.corrections.push_back("The outer diameter of the printable area (" + Millimetres(ring.outer) +
                                   ") is larger than the " + Millimetres(disc) + " disc: " + Millimetres(outer) +
                                   " is used");
        ring.outer = outer;
    }
    // A hole wider than the reduced outer diameter shrinks to it, leaving an empty ring and never
    // a reversed one.
    ring.inner = std::min(ring.inner, ring.outer);
    return ring;
}
