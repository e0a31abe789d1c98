/*
 * Creates renderers by class name. Creators are put into one registry, this library's own while
 * its static objects are initialised, and IRenderer::Create asks the printer information for the
 * class name, looks it up there and has the new renderer initialised with the job's objects.
 */
#include "render/RendererRegistry.h"

#include "render/AFlowFileQLMRenderer.h"
#include "render/AQLMRenderer.h"
#include "render/IRenderer.h"

#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

namespace {

ACreatorRegistry<RendererCreator>& Registry()
{
    // Being local to the function, the registry is built on the first call, so a registration from
    // another file's static initialiser finds it ready whatever the order of initialisation.
    static ACreatorRegistry<RendererCreator> registry;
    return registry;
}

// The renderers of this library register here, where IRenderer::Create
// lives, so that linking the creation also links them.
bool const kRegistered =
    (RegisterRendererClass("AQLMRenderer",
                           [] { return static_cast<IRenderer*>(ASharedObject<AQLMRenderer>::Create()); }),
     RegisterRendererClass("AFlowFileQLMRenderer",
                           [] { return static_cast<IRenderer*>(ASharedObject<AFlowFileQLMRenderer>::Create()); }),
     true);

}  // namespace

bool RegisterRendererClass(char const* name, RendererCreator creator)
{
    return Registry().Register(name, creator);
}

IRenderer* CreateRegisteredRenderer(char const* name)
{
    return Registry().Create(name);
}

IRenderer* IRenderer::Create(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                             IPrinterStatus* printerStatus, trvutils::ABundle const& bundle)
{
    (void)kRegistered;
    // The class name comes from the printer information, so without it there is nothing to look up
    // and the caller gets null.
    if (printerInfo == nullptr)
        return nullptr;
    // Init goes in as a callback, which keeps the registry free of the renderer's own arguments.
    return Registry().CreateInitialised(
        UTF8Text(printerInfo->GetClassName(trvutils::AQVString("ARenderer"))),
        [&](IRenderer& renderer) { renderer.Init(jobSettings, sender, printerInfo, printerStatus, bundle); });
}
