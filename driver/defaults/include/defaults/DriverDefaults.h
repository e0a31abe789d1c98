// The driver defaults' stores and their opening, and the run of a model's
// PPD updaters into the defaults and the job settings.
#ifndef PLATTERLINE_DRIVERDEFAULTS_H
#define PLATTERLINE_DRIVERDEFAULTS_H

#include <trvutils/AQVString.h>

class IAttributeMgr;
class IDriverDefaultsImpl;
namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
}

// A new store (count 1) opened with `mode`, chosen by the CUPS version of
// the filter environment: before 1.4 the property-list store, from 1.4 on
// the PPD store. Null when it cannot be made or opened.
IDriverDefaultsImpl* CreateDriverDefaultsImpl(int mode);

// Puts a new store in place of the process-wide defaults' store (the old
// one is committed and released); whether a store is now held.
bool OpenDriverDefaults(int mode);

// Runs the model's PPD updaters for the device, stores their results as
// driver defaults (key order) and, when job settings are given, applies
// them ("Default" taken off the key names the setting) and validates them.
// An updater class that is not registered raises AQVNotFoundException
// before anything is stored. False when the model's PPD input cannot be
// made (nothing is done then).
bool UpdateDriverDefaults(trvutils::AQVString const& deviceURI, trvutils::AQVString const& model,
                          IAttributeMgr* database, com_trv_cups_disc_printer_util_1_0_0::IJobSettings* settings);

#endif
