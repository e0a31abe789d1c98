#include "pdl/PDLServerRegistry.h"

#include "pdl/AQLMPCLServer.h"
#include "pdl/IPDLServer.h"

#include <printerinfo/IPrinterInformation.h>

#include <map>
#include <string>

namespace {

std::map<std::string, PDLServerCreator>& Registry()
{
    static std::map<std::string, PDLServerCreator> registry;
    return registry;
}

// The servers of this library register here, where IPDLServer::Create
// lives, so that linking the creation also links them.
bool const kRegistered = (RegisterAPCLServer(), RegisterAQLMPCLServer(), true);

}  // namespace

bool RegisterPDLServerClass(char const* name, PDLServerCreator creator)
{
    if (name == nullptr || creator == nullptr)
        return false;
    return Registry().emplace(name, creator).second;
}

IPDLServer* CreateRegisteredPDLServer(char const* name)
{
    if (name == nullptr)
        return nullptr;
    auto found = Registry().find(name);
    return found != Registry().end() ? found->second() : nullptr;
}

IPDLServer* IPDLServer::Create(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings)
{
    (void)kRegistered;
    if (printerInfo == nullptr)
        return nullptr;
    trvutils::AQVString const role = printerInfo->GetClassName(trvutils::AQVString("APDLServer"));
    char const* name = role.GetUTF8String();
    std::string const className = name != nullptr ? name : "";
    IPDLServer* server = CreateRegisteredPDLServer(className.c_str());
    if (server == nullptr)
        return nullptr;
    try {
        server->Init(printerInfo, jobSettings);
    } catch (...) {
        server->Release();
        throw;
    }
    return server;
}
