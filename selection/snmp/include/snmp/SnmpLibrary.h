// net-snmp set up for numeric object identifiers alone: no MIB or
// configuration files, no persistent state, nothing on the process's
// standard error; then the library initialised under the application's name.
// The caller runs it once (the library's settings are global).
#ifndef SNMP_SNMPLIBRARY_H
#define SNMP_SNMPLIBRARY_H

namespace selection_snmp {

void ConfigureSnmpLibrary(const char* application);

}  // namespace selection_snmp

#endif
