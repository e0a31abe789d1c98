// The print dialog extension module named by the driver bundle.
#include <ticketsettings/APDEManager.h>

#include <legacyutility/BundlePaths.h>

#include <CoreFoundation/CFString.h>

namespace classic {

// Finds the path string of the print dialog extension in the Info.plist of the bundle that
// GetPMBundle returns and hands the caller an array holding just that string.
CFStringRef const kPDEModulePathKey = CFSTR("QVPDEModulePath");

void APDEManager::GetPDEList(void* /*unused*/, CFArrayRef* list)
{
    if (list == nullptr)
        throw AQVBadParameterException("Null output parameter passed to APDEManager::GetPDEList", 0, nullptr);
    ABundle const bundle = GetPMBundle();
    if (bundle.GetCFBundle() == nullptr)
        throw AQVNotFoundException("Bundle not found in APDEManager::GetPDEList", 0, nullptr);
    CFTypeRef const path = CFBundleGetValueForInfoDictionaryKey(bundle.GetCFBundle(), kPDEModulePathKey);
    // A property list value can have other types than a string, so the type ID is checked before
    // the cast; a number stored under the key ends in the same exception as a missing key.
    if (path == nullptr || CFGetTypeID(path) != CFStringGetTypeID())
        throw AQVNotFoundException("No print dialog extension in the bundle's Info.plist in APDEManager::GetPDEList", 0,
                                   nullptr);
    AQVString const module(static_cast<CFStringRef>(path));
    // The caller's variable is assigned only in the last statement, so an exception on the way
    // leaves it untouched.
    AArray array(0);
    array.Append(module.GetCFString());
    *list = array.Release();
}

}  // namespace classic
