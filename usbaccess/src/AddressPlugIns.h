// Address plug-ins: outside bundles that turn address strings of other
// schemes into usb address strings.
#ifndef TRV_USBACCESS_ADDRESSPLUGINS_H
#define TRV_USBACCESS_ADDRESSPLUGINS_H

#include "Address.h"

#include <memory>

namespace si {

class AuthObject;

// The address a plug-in makes of `text`, or null.
std::unique_ptr<Address> CreateAddressFromURI(const char* text, AuthObject* auth);

}  // namespace si

#endif
