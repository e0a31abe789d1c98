// The discovery engine's defaults: which parameters a service of each
// connection type is resolved for.
#ifndef TRV_DEVICEMODEL_CORE_DMDISCOVERY_H
#define TRV_DEVICEMODEL_CORE_DMDISCOVERY_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>

class DM_EXPORT ADMBaseDiscovery {
 public:
  // Connection type to the array of parameter names to resolve, made once
  // for the process (not retained). "USB" has no entry.
  static CFDictionaryRef connectionTypeToParametersMap();
};

#endif
