// The renderers only the older build has, entered into the renderer registry
// under "AQLMTernorMLKRenderer" and "AQLMGorvinTavnikRenderer".
#ifndef LEGACYRENDER_CLASSICRENDERERS_H
#define LEGACYRENDER_CLASSICRENDERERS_H

namespace classic {

// Registers both once; later calls do nothing. True when both names are
// registered to these classes.
bool RegisterClassicRenderers();

}  // namespace classic

#endif
