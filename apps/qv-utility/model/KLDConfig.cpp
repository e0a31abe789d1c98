/*
 * Loads the model configurations through the shared dictionary-file reader and looks single models
 * up in them; the load and the lookup each hand the caller a reference to release.
 */
#include "KLDConfig.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>

#include "KLDCFText.h"
#include "KLDDictionaryFile.h"

namespace kld::utility {

CFDictionaryRef KLDCopyModelConfigurationsAtPath(const std::string& path)
{
    return KLDCopyDictionaryFile(path, {"Model configurations", "none found", "holds no dictionary of models"});
}

CFDictionaryRef KLDCopyModelConfigurations(CFBundleRef bundle)
{
    // A bundle without the resource gives an empty path, which still goes to the reader, so that
    // failure ends there like other unreadable files.
    return KLDCopyModelConfigurationsAtPath(KLDResourcePath(bundle, "ModelConfigurations", "plist"));
}

CFDictionaryRef KLDCopyConfigurationForPrinterModel(CFDictionaryRef configurations, const std::string& model)
{
    if (!configurations || model.empty())
        return nullptr;
    const TRVCFOwner<CFStringRef> name = KLDCFString(model);
    const void* entry = CFDictionaryGetValue(configurations, name);
    if (!entry)
        return nullptr;
    // Property-list values can be of other types, so the type is checked before the cast below.
    if (CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
        KLDLog("Model configurations: the entry of %s is no dictionary", model.c_str());
        return nullptr;
    }
    // The lookup lends its value; the retain lets the result outlive the configurations.
    return static_cast<CFDictionaryRef>(CFRetain(entry));
}

}  // namespace kld::utility
