/*
 * Ties two class names to factories, so that renderers can be made by name.
 */
#include "legacyrender/ClassicRenderers.h"

#include "legacyrender/AQLMGorvinTavnikRenderer.h"
#include "legacyrender/AQLMTernorMLKRenderer.h"

#include <render/IRenderer.h>
#include <render/RendererRegistry.h>

#include <trvutils/ASharedObject.h>

namespace classic {

bool RegisterClassicRenderers()
{
    // The static is initialised once, even with concurrent first calls. If the first registration
    // fails, && skips the second and later calls return the same false.
    static bool const registered =
        RegisterRendererClass("AQLMTernorMLKRenderer",
                              [] { return static_cast<IRenderer*>(ASharedObject<AQLMTernorMLKRenderer>::Create()); }) &&
        RegisterRendererClass("AQLMGorvinTavnikRenderer", [] {
            return static_cast<IRenderer*>(ASharedObject<AQLMGorvinTavnikRenderer>::Create());
        });
    return registered;
}

}  // namespace classic
