// Grey printing: the colour pixels of a band made grey in place (every
// colour component the pixel's luminance), so that a job printed in
// grayscale carries no colour, whatever the page held.
#ifndef RENDER_GRAYBAND_H
#define RENDER_GRAYBAND_H

#include <raster/ARasterBand.h>

// Bands of 3 or 4 components of 8 or 16 bits: the first three components
// (red, green, blue) of each pixel become its luminance; a fourth (the
// black plane's) stays. Other layouts pass unchanged.
void MakeBandGray(ARasterBand& band);

#endif
