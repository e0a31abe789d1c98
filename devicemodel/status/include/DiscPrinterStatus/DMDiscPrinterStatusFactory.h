// The disc printer's status factory on the umbrella framework's hub
// (DMCoreFactory.h), and the question a client asks through it: which
// supplies the device's model takes, as the capabilities provider
// (DMCapabilitiesInfoProvider.h) answers it from an answer of the device
// the client already holds.
#ifndef TRV_DEVICEMODEL_STATUS_DMDISCPRINTERSTATUSFACTORY_H
#define TRV_DEVICEMODEL_STATUS_DMDISCPRINTERSTATUSFACTORY_H

#include <Core/DMExport.h>

#include <optional>
#include <string>
#include <vector>

class ADMServiceInfo;

// Files the factory under "STATUS" on the hub, once; later calls do
// nothing. A client calls it before it asks the hub for a status factory.
DM_EXPORT void DMRegisterDiscPrinterStatusFactory();

// One supply of a model: its shown name, and its selectability number (the
// cartridge kind of its record in the status field).
struct DMModelSupply {
  std::string name;
  std::string selectability;
};

// The supplies the model of the service's device takes in the device's
// region, in the model's order; registers the factory first. The device is
// not asked for its status: the status services answer from `deviceID`, a
// device ID the caller read from it (none: the device gave none), so that
// the caller and the provider see the same answer. Empty with `error` the
// provider's code (1 information missing, 2 no region from the device), or
// the supplies with `error` 0.
DM_EXPORT std::vector<DMModelSupply> DMModelSupplies(ADMServiceInfo* service,
                                                     const std::optional<std::string>& deviceID, int& error);

#endif
