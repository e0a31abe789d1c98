/*
 * Switches off net-snmp's file access and logging through its global settings, then initialises
 * it.
 */
#include <snmp/SnmpLibrary.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace selection_snmp {

void ConfigureSnmpLibrary(const char* application) {
  // These switches must precede init_snmp, which reads configuration files unless told not to.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
  snmp_disable_log();
  // With no handler at all net-snmp falls back to standard error, so a handler that discards
  // everything is registered.
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_EMERG);
  netsnmp_set_mib_directory("/nonexistent");
  netsnmp_init_mib_internals();
  init_snmp(application);
}

}  // namespace selection_snmp
