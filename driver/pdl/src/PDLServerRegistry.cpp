/*
 * Maps class names to server creators and builds the server whose class name the printer
 * information gives.
 */
#include "pdl/PDLServerRegistry.h"

#include "pdl/AQLMPCLServer.h"
#include "pdl/IPDLServer.h"

#include <printerinfo/IPrinterInformation.h>
#include <trvutils/ACreatorRegistry.h>
#include <trvutils/UTF8Text.h>

#include <string>

namespace {

// Built on first use, so registrations made during static initialisation find a constructed
// registry.
ACreatorRegistry<PDLServerCreator>& Registry()
{
    static ACreatorRegistry<PDLServerCreator> registry;
    return registry;
}

// The servers of this library register here, where IPDLServer::Create
// lives, so that linking the creation also links them.
bool const kRegistered = (RegisterAPCLServer(), RegisterAQLMPCLServer(), true);

}  // namespace

bool RegisterPDLServerClass(char const* name, PDLServerCreator creator)
{
    return Registry().Register(name, creator);
}

IPDLServer* CreateRegisteredPDLServer(char const* name)
{
    return Registry().Create(name);
}

IPDLServer* IPDLServer::Create(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings)
{
    (void)kRegistered;
    if (printerInfo == nullptr)
        return nullptr;
    std::string const className = UTF8Text(printerInfo->GetClassName(trvutils::AQVString("APDLServer")));
    // The lambda hands Init the caller's pointers by reference capture, so it must run before this
    // call returns.
    return Registry().CreateInitialised(className, [&](IPDLServer& server) { server.Init(printerInfo, jobSettings); });
}
