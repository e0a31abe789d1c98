// The driver's database as the driver loads it from its bundle.
#ifndef PRINTERDB_DRIVERDATABASE_H
#define PRINTERDB_DRIVERDATABASE_H

#include <printerdb/LoadType.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

class IAttributeMgr;

// A description folder's printer files (under "Printers" in `folder`),
// loaded as `type` says for the current code base, every element directly
// below "tamsel printers" whatever its platform. `folder` may also name one
// description file: it is loaded with its includes and the platform checks
// (as the filter job reads its model's file), from the folder above its
// "Printers" folder, or else from its own folder. `resources`, when not
// empty, is the folder the database's resource variable "$pm-res$" stands
// for. Count 1 for the caller; raises when the database cannot be loaded.
IAttributeMgr* LoadDatabase(trvutils::AQVString const& folder, LoadType type = kLoadTypeFull,
                            trvutils::AQVString const& resources = {});

// The bundle's "Resources/XMLData" (printer files under "Printers"), fully
// loaded for the current code base. `resources`, when not empty, is the
// folder the database's resource variable "$pm-res$" stands for (the
// profile paths start with it): the running bundle's resources for a job,
// the installed bundle's where a PPD names installed paths. Count 1 for the
// caller; raises when the database cannot be loaded.
IAttributeMgr* LoadDriverDatabase(trvutils::ABundle const& bundle, trvutils::AQVString const& resources = {});

// The resources folder of the bundle at `bundlePath`: "<bundlePath>/Contents/Resources".
trvutils::AQVString DriverBundleResources(trvutils::AQVString const& bundlePath);

#endif
