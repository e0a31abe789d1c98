#include "AddressPlugIns.h"

namespace si {

std::unique_ptr<Address> CreateAddressFromURI(const char* text, AuthObject*) {
  (void)text;
  return nullptr;  // no plug-in registry yet
}

}  // namespace si
