// Platterline: the disc printer's CUPS raster driver. One program plays the
// queue's filter, the CUPS driver interface, the auto-setup tool and the
// build's generators; the command line picks the role.
#include <frontend/IFilterRunMode.h>
#include <platterline/RunModes.h>

int main(int argc, char** argv)
{
    CloseInheritedDescriptors();
    IFilterRunMode* mode = CreateRunMode(argc, argv);
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    return result;
}
