// The process-wide table of PDL server classes by name (exact, case-sensitive).
// "APCLServer" and "AQLMPCLServer" are registered at program start.
#ifndef PDL_PDLSERVERREGISTRY_H
#define PDL_PDLSERVERREGISTRY_H

class IPDLServer;

// Allocates without raising; a new server with count 1, or null.
using PDLServerCreator = IPDLServer* (*)();

// False, keeping the first creator, when the name is registered already.
bool RegisterPDLServerClass(char const* name, PDLServerCreator creator);
// A new, uninitialised server of that class, or null.
IPDLServer* CreateRegisteredPDLServer(char const* name);

#endif
