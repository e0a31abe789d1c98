// The description library's interned texts: seven kinds, each an ordered
// list; an index holds the kind in its top 8 bits and the position in the
// low 24, so equal names have equal indices.
#ifndef TRV_USBACCESS_STRINGTABLE_H
#define TRV_USBACCESS_STRINGTABLE_H

#include "ServiceInfo.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace si {

enum StringKind : int {
  kIdentifier = 0,
  kDeviceUUID = 1,
  kServiceName = 2,
  kVendorName = 3,   // compared without regard to ASCII case
  kProductName = 4,  // likewise
  kToolPath = 5,
  kText = 6,
};
inline constexpr int kStringKinds = 7;
// Beyond this many texts of one kind, nothing more is entered.
inline constexpr std::size_t kMaxStringsPerKind = 1 << 16;

class StringTable {
 public:
  StringIndex Find(int kind, const char* text) const;
  StringIndex FindOrAdd(int kind, const char* text);
  // -1 when the text is already there.
  StringIndex AddUnique(int kind, const char* text);
  std::size_t Count(int kind) const { return kind >= 0 && kind < kStringKinds ? lists_[kind].size() : 0; }
  // For tools that show the library: the text of an index, or "".
  const std::string& TextOf(StringIndex index) const;

 private:
  static std::string Key(int kind, const char* text);
  std::vector<std::string> lists_[kStringKinds];
  std::unordered_map<std::string, StringIndex> index_[kStringKinds];
};

}  // namespace si

#endif
