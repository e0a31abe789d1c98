// The device model as clients link it: the core and the umbrella's own
// parts.
#ifndef TRV_DEVICEMODEL_UMBRELLA_TRVDEVICEMODEL_H
#define TRV_DEVICEMODEL_UMBRELLA_TRVDEVICEMODEL_H

#include <Core/DMDataChannel.h>
#include <Core/DMDataChannelFactory.h>
#include <Core/DMDiscoveringFactory.h>
#include <Core/DMDiscovery.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMFunctionalFactory.h>
#include <Core/DMModelInfo.h>
#include <Core/DMServiceInfo.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMScanFactory.h>

#endif
