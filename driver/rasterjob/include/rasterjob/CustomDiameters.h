// A job's custom ring held to the range the queue's PPD offers for each
// diameter: a diameter below its least is raised to it, one above its most
// (or past what a number holds) lowered to it (an outer one to the
// printer's own outer diameter where the PPD gives one within the range, so
// that the ring keeps the printer's rim), a negative one raised, each
// with a line that names the value the user gave. An inner diameter larger
// than the outer one is taken as the two swapped. Zero or missing diameters
// are left to the disc clipper, which takes the model's for them.
#ifndef RASTERJOB_CUSTOMDIAMETERS_H
#define RASTERJOB_CUSTOMDIAMETERS_H

#include <optional>
#include <string>
#include <vector>

class PPDView;
typedef struct ppd_file_s ppd_file_t;

struct DiametersHeld {
    std::string value;                  // the option's value within the ranges
    std::vector<std::string> messages;  // what was changed, for the job's log
};

// `value`: the job's value of the clipping-diameters option ("Custom.N" or
// "{inner=N outer=M}", tenths of a millimetre). Nothing when the PPD has no
// such custom option or every diameter given is within its range.
std::optional<DiametersHeld> HoldCustomDiameters(PPDView const& ppd, char const* value);
// The same over libcups's records (LibcupsPPDView.cpp); nothing for a null PPD.
std::optional<DiametersHeld> HoldCustomDiameters(ppd_file_t* ppd, char const* value);

#endif
