#include "render/RendererRegistry.h"

#include "render/AFlowFileQLMRenderer.h"
#include "render/AQLMRenderer.h"
#include "render/IRenderer.h"

#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ASharedObject.h>

#include <map>
#include <string>

namespace {

std::map<std::string, RendererCreator>& Registry()
{
    static std::map<std::string, RendererCreator> registry;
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
    if (name == nullptr || creator == nullptr)
        return false;
    return Registry().emplace(name, creator).second;
}

IRenderer* CreateRegisteredRenderer(char const* name)
{
    if (name == nullptr)
        return nullptr;
    auto found = Registry().find(name);
    return found != Registry().end() ? found->second() : nullptr;
}

IRenderer* IRenderer::Create(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                             IPrinterStatus* printerStatus, trvutils::ABundle const& bundle)
{
    (void)kRegistered;
    if (printerInfo == nullptr)
        return nullptr;
    trvutils::AQVString const role = printerInfo->GetClassName(trvutils::AQVString("ARenderer"));
    char const* name = role.GetUTF8String();
    IRenderer* renderer = CreateRegisteredRenderer(name != nullptr ? name : "");
    if (renderer == nullptr)
        return nullptr;
    try {
        renderer->Init(jobSettings, sender, printerInfo, printerStatus, bundle);
    } catch (...) {
        renderer->Release();
        throw;
    }
    return renderer;
}
