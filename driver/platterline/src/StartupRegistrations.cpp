// The classes the driver creates by name, registered before main runs.
// The registries' own libraries register them from static initialisers,
// which a linker drops from a static library nobody references; this file
// is linked as an object into the program (and its tests), so its
// initialiser always runs and makes every registration, in this order:
// the job-settings initialisation function, the renderer, the two PDL
// servers and the IO interface classes.
#include <io/ACRIOInterface.h>
#include <pdl/APCLServer.h>
#include <pdl/AQLMPCLServer.h>
#include <printerdb/AJSResolutionInitFunction.h>
#include <render/AQLMRenderer.h>
#include <render/RendererRegistry.h>
#include <render/IRenderer.h>

#include <trvutils/ASharedObject.h>

namespace {

bool RegisterStartupClasses()
{
    AJSResolutionInitFunction::Register();
    RegisterRendererClass("AQLMRenderer",
                          [] { return static_cast<IRenderer*>(ASharedObject<AQLMRenderer>::Create()); });
    RegisterAPCLServer();
    RegisterAQLMPCLServer();
    // The IO classes register from the registry's own library; naming its
    // lookup links that library's registrations (which may not have run yet
    // here, so it is not called).
    auto volatile const lookup = &ACRIOInterface::Find;
    return lookup != nullptr;
}

bool const kStartupClassesRegistered = RegisterStartupClasses();

}  // namespace
