// The driver bundle the build assembled: where a raster filter run from the
// build tree (a test program, a tool) finds the bundle when it does not sit
// in one itself. The only object of the library that holds the build tree's
// path, so that the others compile alike in every checkout.
#ifndef RASTERJOB_BUILDTREEBUNDLE_H
#define RASTERJOB_BUILDTREEBUNDLE_H

char const* BuildTreeDriverBundle();

#endif
