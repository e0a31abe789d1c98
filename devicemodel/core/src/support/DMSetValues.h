// Private: the values of a CF set, in the set's order (not retained).
#ifndef TRV_DEVICEMODEL_CORE_DMSETVALUES_H
#define TRV_DEVICEMODEL_CORE_DMSETVALUES_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <vector>

namespace dmcore {

// None for a null set.
inline std::vector<const void*> SetValues(CFSetRef set) {
  std::vector<const void*> values(set ? static_cast<std::size_t>(CFSetGetCount(set)) : 0);
  if (set) CFSetGetValues(set, values.data());
  return values;
}

}  // namespace dmcore

#endif
