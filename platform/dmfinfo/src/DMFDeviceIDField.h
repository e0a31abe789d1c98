// One field of an IEEE 1284 device ID ("MFG:Varnholt;MDL:Quenby;SN:...;"),
// read as the system reads it everywhere: the key (with its colon) is found
// anywhere in the text without regard to case, the first key given before
// the second; the value starts after the key's blanks and ends before the
// next ";" or at the end of the text (trailing blanks stay).
#ifndef TRV_DMFINFO_DMFDEVICEIDFIELD_H
#define TRV_DMFINFO_DMFDEVICEIDFIELD_H

#include <optional>
#include <string_view>

// The value (empty when the key is followed at once by ";" or the end), or
// nothing when neither key occurs. Reads each byte a bounded number of times
// per key: linear in the device ID's length.
std::optional<std::string_view> DMFDeviceIDField(std::string_view deviceID, std::string_view key,
                                                 std::string_view otherKey);

#endif
