// The rasterizer's copy of the queue's PPD for one job. The rasterizer picks
// its colour profile by the PPD's defaults of the three profile qualifiers
// alone (colour model, media type, the driver's profile option) and compares
// all three exactly; the queue's PPD names each profile by the third alone.
// The copy's defaults are the job's choices and its profiles are qualified by
// the job's colour model and media type, so the job's profile is found.
#ifndef RASTERJOB_JOBPPD_H
#define RASTERJOB_JOBPPD_H

#include <functional>
#include <string>

// The copy of `ppd` for a job whose choice of an option keyword is
// `choice(keyword)` (empty: the PPD's default stays). A choice that is no
// PPD keyword is ignored.
std::string JobPPDText(std::string const& ppd, std::function<std::string(std::string const&)> const& choice);

// The profile file the rasterizer picks from the job's copy `ppd`: the
// "*cupsICCProfile" qualified by the copy's defaults of the three qualifier
// options, all three exactly. Empty when the copy names none.
std::string JobProfilePath(std::string const& ppd);

#endif
