// The process-wide table of renderer classes by name (exact, case-sensitive).
// "AQLMRenderer" and "AFlowFileQLMRenderer" are registered at program start.
#ifndef RENDER_RENDERERREGISTRY_H
#define RENDER_RENDERERREGISTRY_H

class IRenderer;

// Allocates without raising; a new renderer with count 1, or null.
using RendererCreator = IRenderer* (*)();

// False, keeping the first creator, when the name is registered already.
bool RegisterRendererClass(char const* name, RendererCreator creator);
// A new, uninitialised renderer of that class, or null.
IRenderer* CreateRegisteredRenderer(char const* name);

#endif
