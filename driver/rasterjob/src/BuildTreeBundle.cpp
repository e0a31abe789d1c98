#include "BuildTreeBundle.h"

#ifndef TRV_DRIVER_BUNDLE
#define TRV_DRIVER_BUNDLE ""
#endif

char const* BuildTreeDriverBundle() { return TRV_DRIVER_BUNDLE; }
