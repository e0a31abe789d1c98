// The hub's registration notification.
#include <Core/DMFunctionalFactory.h>

extern "C" {
const CFStringRef kDMRegisterFunctionalFactoriesNotification = CFSTR("kDMRegisterFunctionalFactoriesNotification");
}
