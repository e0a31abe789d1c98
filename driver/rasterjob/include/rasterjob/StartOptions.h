// The rasterizer's options as the start program gives them, from the queue's
// PPD and the job's options alone, in the driver's order of steps: what the
// job's beginning makes of the system's options, the inputs the PPD gives,
// then the options the driver's rasterizer sets from them.
#ifndef RASTERJOB_STARTOPTIONS_H
#define RASTERJOB_STARTOPTIONS_H

#include <rasterjob/PreFilterOptions.h>

#include <optional>

class JobOptionList;
class PPDView;

// The inputs, with the system's colour switch applied to `options`; none
// when only the model can say them (a custom size, a PPD without the
// rasterizer's options of the chosen media and quality, ...).
std::optional<RasterizerInputs> EarlyRasterizerInputs(PPDView const& ppd, JobOptionList& options,
                                                      unsigned systemVersion);
// Sets the rasterizer's options of `inputs` as the driver does: the profile
// the user chose, the queue's resolution name, the custom ring held.
void SetEarlyRasterizerOptions(PPDView const& ppd, RasterizerInputs const& inputs, JobOptionList& options);

#endif
