#include "DriverInstallPaths.h"

#include "VendorFolderName.h"

#include <ppdgen/PPDDriverBundle.h>

#include <trvutils/AUrl.h>

#include <CoreFoundation/CFString.h>

#include <optional>

namespace PPDGeneration {

using trvutils::AQVString;

namespace {

// The local printer-driver folder of the platform's standard folders.
char const kPrintersFolder[] = "/opt/Printers";
char const kDriverExecutable[] = "Platterline";

std::optional<trvutils::ABundle>& DriverBundleSetting()
{
    static std::optional<trvutils::ABundle> bundle;
    return bundle;
}

AQVString ExecutableName(trvutils::ABundle const& bundle)
{
    // The information dictionary rather than the running executable: a tool
    // or test that generates the PPD is not the driver.
    AQVString name;
    CFTypeRef value = bundle.GetValueForInfoKey(AQVString("CFBundleExecutable"));
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
        name = AQVString(static_cast<CFStringRef>(value));
    }
    char const* text = name.GetUTF8String();
    return text != nullptr && IsSafePathComponent(text) ? name : AQVString(kDriverExecutable);
}

// The bundle's own vendor folder when it is installed in the printer-driver
// folder; elsewhere (a build tree, a tool) the folder the build installs
// into, so the PPD always names the installed driver.
AQVString BundleVendor(trvutils::ABundle const& bundle)
{
    AQVString const path = bundle.GetUrl().GetSystemPath(kCFURLPOSIXPathStyle);
    AQVString const prefix = AQVString(kPrintersFolder) + "/";
    if (path.GetLength() > prefix.GetLength() && path.GetSubString(0, prefix.GetLength()) == prefix) {
        AQVString const vendor = bundle.GetVendorName();
        if (!vendor.IsEmpty()) {
            return vendor;
        }
    }
    return AQVString(TRV_INSTALLED_VENDOR_FOLDER);
}

}  // namespace

void SetDriverBundle(trvutils::ABundle const& bundle)
{
    DriverBundleSetting() = bundle;
}

trvutils::ABundle const& GetDriverBundle()
{
    auto const& bundle = DriverBundleSetting();
    return bundle ? *bundle : trvutils::ABundle::MainBundle();
}

DriverInstallPaths GetDriverInstallPaths()
{
    trvutils::ABundle const& bundle = GetDriverBundle();
    DriverInstallPaths paths;
    paths.executableName = ExecutableName(bundle);
    AQVString const vendor = VendorFolderName(BundleVendor(bundle));
    paths.bundlePath = AQVString(kPrintersFolder) + "/" + vendor + "/cups/" + paths.executableName + ".driver";
    paths.executablePath = paths.bundlePath + "/Contents/MacOS/" + paths.executableName;
    return paths;
}

}  // namespace PPDGeneration
