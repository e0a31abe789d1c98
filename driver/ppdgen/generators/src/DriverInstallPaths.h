// Where the installed driver lies, whatever folder the running program was
// started from: "/opt/Printers/<vendor>/cups/<executable>.driver".
#ifndef PPDGEN_DRIVERINSTALLPATHS_H
#define PPDGEN_DRIVERINSTALLPATHS_H

#include <trvutils/AQVString.h>

namespace PPDGeneration {

struct DriverInstallPaths {
    trvutils::AQVString executableName;  // "Platterline"
    trvutils::AQVString executablePath;  // <bundle>/Contents/MacOS/<executable>
    trvutils::AQVString bundlePath;      // /opt/Printers/<vendor>/cups/<executable>.driver
};

// The executable is the one the driver bundle names ("Platterline" when it names
// none); the vendor folder is "TRV_VENDOR_NAME" when that is one safe folder
// name, else the driver bundle's vendor.
DriverInstallPaths GetDriverInstallPaths();

}  // namespace PPDGeneration

#endif
