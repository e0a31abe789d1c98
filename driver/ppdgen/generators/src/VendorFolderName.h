// The vendor folder the driver's component paths name: "TRV_VENDOR_NAME"
// when it is set and one safe path component, else the bundle's vendor.
#ifndef PPDGEN_VENDORFOLDERNAME_H
#define PPDGEN_VENDORFOLDERNAME_H

#include <trvutils/AQVString.h>

namespace PPDGeneration {

// A name that is not empty, "." or "..", and holds no "/" and no control
// character.
bool IsSafePathComponent(char const* name);

// The environment's vendor name when it is safe; otherwise (with one line on
// standard error when it was set) the bundle's.
trvutils::AQVString VendorFolderName(trvutils::AQVString const& bundleVendor);

}  // namespace PPDGeneration

#endif
