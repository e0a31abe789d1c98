// platterline-classic: the older build of the raster driver. Started with
// "server", it is the PPD repository server; otherwise the CUPS filter of
// one print job.
#include <classicentry/ClassicEntry.h>

int main(int argc, char** argv)
{
    return classic::RunEntry(argc, argv, reinterpret_cast<void const*>(&main), classic::MakeRasterFilterJob);
}
