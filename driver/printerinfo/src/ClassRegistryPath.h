// The path of a role below "class-registry": the role's blank-separated
// names, so the IO role "AIOInterfaceFactory <key>" reaches the entry of the
// connection's key.
#ifndef PRINTERINFO_CLASSREGISTRYPATH_H
#define PRINTERINFO_CLASSREGISTRYPATH_H

#include <printerdb/AAttributePath.h>

#include <trvutils/AQVString.h>

AAttributePath ClassRegistryPath(trvutils::AQVString const& role);

#endif
