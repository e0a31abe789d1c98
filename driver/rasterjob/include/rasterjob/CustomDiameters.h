// A job's custom ring held to the least inner diameter the queue's PPD
// offers: an inner circle smaller than that would put ink on the disc's
// clamping area or through its hole. Zero or missing diameters are left to
// the disc clipper, which takes the model's for them.
#ifndef RASTERJOB_CUSTOMINNERDIAMETER_H
#define RASTERJOB_CUSTOMINNERDIAMETER_H

#include <optional>
#include <string>

typedef struct ppd_file_s ppd_file_t;

struct InnerDiameterRaise {
    std::string value;    // the option's value with the least inner diameter
    std::string message;  // what was changed, for the job's log
};

// `value`: the job's value of the clipping-diameters option ("Custom.N" or
// "{inner=N outer=M}", tenths of a millimetre). Nothing when the PPD has no
// such custom option or the inner diameter is within its range.
std::optional<InnerDiameterRaise> RaiseCustomInnerDiameter(ppd_file_t* ppd, char const* value);

#endif
