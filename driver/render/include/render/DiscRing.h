// The printable ring of a disc as it is printed: the diameters a job asked
// for, made sound. A diameter of 0 counts as missing and takes the model's
// default; a hole larger than the rim is swapped with it; an empty ring
// (equal diameters) is refused for the model's defaults; and the ring never
// reaches past the disc of the page: a ring held within a disc keeps the rim
// the model's own ring keeps on a full-size disc. Each correction is said in
// words.
#ifndef RENDER_DISCRING_H
#define RENDER_DISCRING_H

#include <optional>
#include <string>
#include <vector>

struct DiscRing {
    // Diameters in tenths of a millimetre, outer >= inner >= 0.
    double outer = 0;
    double inner = 0;
    // One sentence for each correction made, in the order made.
    std::vector<std::string> corrections;
    // One sentence for each diameter not given that the model's default
    // took: what the form of the option means (a custom inner diameter alone
    // keeps the printer's outer one), said in the log's detail only.
    std::vector<std::string> assumed;
};

// outer, inner: the diameters asked for; defaultOuter, defaultInner: the
// model's (none when it has none); all in tenths of a millimetre.
DiscRing SettleDiscRing(double outer, double inner, std::optional<double> defaultOuter,
                        std::optional<double> defaultInner);

// The diameter of a full-size disc, tenths of a millimetre.
constexpr double kFullSizeDisc = 1200;

// What the model's ring leaves unprinted across a full-size disc (the two
// edges together), from its default outer diameter; 0 when it has none.
double RimOfModel(std::optional<double> defaultOuter);

// The ring held within a disc of the given diameter (tenths of a
// millimetre): a rim past the disc is brought within it, `rim` from its
// edge (the two edges together, as RimOfModel), and the hole no wider than
// the rim.
DiscRing WithinDisc(DiscRing ring, double disc, double rim = 0);

#endif
