// Creation of the attribute manager over the database folder of a bundle.
#ifndef PRINTERDB_ATTRIBUTEMGRHELPER_H
#define PRINTERDB_ATTRIBUTEMGRHELPER_H

#include <printerdb/IAttributeMgr.h>
#include <printerdb/LoadType.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

class AAttribLoadPolicy;

namespace AttributeMgrHelper {

// Loads the bundle's database (the resources folder named by the Info key
// "XMLData", default "XMLData") from `subFolder`, or from the folder named
// by the Info key "Printers" (default "Printers") when it is empty. The
// manager comes retained for the caller; any failure gives null.
IAttributeMgr* CreateAttributeMgr(trvutils::ABundle& bundle, LoadType loadType, AAttribLoadPolicy& policy,
                                  trvutils::AQVString const& subFolder);

}  // namespace AttributeMgrHelper

#endif
