/*
 * Maps a color options id to a color space number, giving 3 for ids outside 1 to 8.
 */
#include <printerinfo/ColorOptions.h>

int ColorOptionsIDToColorSpace(unsigned int id)
{
    if (id < 1 || id > 8)
        return 3;
    return id == 3 || id == 7 ? 4 : 0;
}
