// The driver bundle the build assembled: where a raster filter run from the
// build tree (a test program, a tool) finds the bundle when it does not sit
// in one itself, or "" outside a build tree.
#ifndef RASTERJOB_BUILDTREEBUNDLE_H
#define RASTERJOB_BUILDTREEBUNDLE_H

char const* BuildTreeDriverBundle();

#endif
