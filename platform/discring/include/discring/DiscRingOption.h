// The PPD option that carries the disc ring to print within, and the names
// of its two diameters (tenths of a millimetre):
// "TRVClippingDiameters={ inner=360 outer=1180 }".
#ifndef TRV_DISCRING_DISCRINGOPTION_H
#define TRV_DISCRING_DISCRINGOPTION_H

namespace discring {

inline constexpr char kOptionName[] = "TRVClippingDiameters";
inline constexpr char kInnerName[] = "inner";
inline constexpr char kOuterName[] = "outer";

}  // namespace discring

#endif
