// The shipped model's printer information and a job's settings, loaded from
// the driver bundle as the driver loads them, with chosen setting values.
#ifndef MODELJOB_MODELJOB_H
#define MODELJOB_MODELJOB_H

#include <printerdb/IAttributeMgr.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/IJobSettings.h>

#include <trvutils/ASharedObject.h>

#include <string>
#include <utility>
#include <vector>

struct ModelJob {
    ASharedObjectPtr<IAttributeMgr> manager;
    ASharedObjectPtr<IPrinterInformation> info;
    ASharedObjectPtr<trvutils::IJobSettings> job;
    ASharedObjectPtr<IJobSettingsServer> settings;
};

// The model `model` of the bundle at `bundle`, its job settings made valid,
// then each (setting, value) chosen by code name in order; every choice
// must still hold after the last. Empty `error` when it worked; a one-line
// reason otherwise. Raises what loading the model's description raises.
ModelJob LoadModelJob(const std::string& bundle, const char* model,
                      const std::vector<std::pair<std::string, std::string>>& choices, std::string& error);

// The same from a repository: an XMLData folder (its descriptions in
// `xmldata`/Printers).
ModelJob LoadRepositoryModelJob(const std::string& xmldata, const char* model,
                                const std::vector<std::pair<std::string, std::string>>& choices, std::string& error);

// The driver bundle of the build tree the running tool sits in.
std::string BuildTreeBundle();

#endif
