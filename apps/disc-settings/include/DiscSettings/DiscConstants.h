// The names the disc settings share with the driver's PPD, and the built-in
// clipping diameters (tenths of a millimetre).
#ifndef TRV_DISCSETTINGS_DISCCONSTANTS_H
#define TRV_DISCSETTINGS_DISCCONSTANTS_H

#include <discring/DiscRingOption.h>

namespace discsettings {

inline constexpr const char* kClippingDiametersName = discring::kOptionName;
inline constexpr const char* kInnerDiameterName = discring::kInnerName;
inline constexpr const char* kOuterDiameterName = discring::kOuterName;
inline constexpr const char* kDefaultInnerDiameterName = "TRVDefaultInnerDiameter";
inline constexpr const char* kDefaultOuterDiameterName = "TRVDefaultOuterDiameter";
inline constexpr const char* kDMFInfoToolPath = "TRVDMFInfoToolPath";
inline constexpr const char* kDMFDataBaseName = "313B1775-DB8D-4208-A51D-4ABBF92625C1";
inline constexpr const char* kDMFStorageInnerDiameterKey = "InnerDiameter";
inline constexpr const char* kDMFStorageOuterDiameterKey = "OuterDiameter";
inline constexpr const char* kCustomChoiceName = "Custom";
inline constexpr float kInnerDefault = 360.0F;
inline constexpr float kOuterDefault = 1180.0F;

}  // namespace discsettings

#endif
