// Runs the raster filter mode from a filter command line, as the driver
// program does; the print-run tests start it as CUPS would start a filter.
#include <rasterjob/ARasterFilterMode.h>

int main(int argc, char** argv)
{
    IFilterRunMode* mode = CreateRasterJobFilterMode(argc, argv);
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    return result;
}
