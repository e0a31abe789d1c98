// Private: the operating-system version the load policy evaluates against.
#ifndef PRINTERDB_CURRENTSYSTEMVERSION_H
#define PRINTERDB_CURRENTSYSTEMVERSION_H

#include <trvutils/SystemVersion.h>

inline unsigned long CurrentSystemVersion()
{
    return static_cast<unsigned long>(trvutils::GetSystemVersion());
}

#endif
