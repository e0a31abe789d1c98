#include "../src/BuildTreeBundle.h"

char const* BuildTreeDriverBundle()
{
    return TRV_DRIVER_BUNDLE;
}
