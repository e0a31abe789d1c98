// The model configurations of the utility ("ModelConfigurations.plist" of
// the bundle's resources): a dictionary from the model name a transport
// gives to that model's configuration dictionary.
#ifndef TRV_QVUTILITY_KLDCONFIG_H
#define TRV_QVUTILITY_KLDCONFIG_H

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>

#include <string>

namespace kld::utility {

// The configurations of the file (at most 1 MiB holding a dictionary), or
// null with a log line.
CFDictionaryRef KLDCopyModelConfigurationsAtPath(const std::string& path);
CFDictionaryRef KLDCopyModelConfigurations(CFBundleRef bundle);
// The model's configuration (a new reference), or null; an entry that is
// no dictionary is logged and counts as none.
CFDictionaryRef KLDCopyConfigurationForPrinterModel(CFDictionaryRef configurations, const std::string& model);

}  // namespace kld::utility

#endif
