// The older build's own class names for a model's roles. The description it
// shares with the newer build names the newer build's classes for the
// status roles; the older build keeps its own table beside it, by model.
#ifndef LEGACYSTATUS_CLASSICROLES_H
#define LEGACYSTATUS_CLASSICROLES_H

#include <trvutils/AQVString.h>

namespace classic {

// The class the older build names for the role of the model (its node name
// in the description, "Varnholt_Quenby"); empty when its table has none.
trvutils::AQVString ClassicClassNameForRole(trvutils::AQVString const& modelNode, trvutils::AQVString const& role);

}  // namespace classic

#endif
