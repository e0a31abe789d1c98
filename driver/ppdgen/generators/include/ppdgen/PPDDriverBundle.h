// The driver bundle whose installed copy the PPD names: its version, its
// executable and its vendor folder. The running program's main bundle
// unless a tool that writes another bundle's PPDs sets it.
#ifndef PPDGEN_PPDDRIVERBUNDLE_H
#define PPDGEN_PPDDRIVERBUNDLE_H

#include <trvutils/ABundle.h>

namespace PPDGeneration {

void SetDriverBundle(trvutils::ABundle const& bundle);
trvutils::ABundle const& GetDriverBundle();

}  // namespace PPDGeneration

#endif
