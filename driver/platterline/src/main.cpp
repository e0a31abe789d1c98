// Platterline: the disc printer's CUPS raster driver. One program plays the
// queue's filter, the CUPS driver interface, the auto-setup tool and the
// build's generators; the command line picks the role. The queue's filter
// is the start program, which runs the job program (PlatterlineJob) for a
// job whose rasterizer it started, and this program for every other call
// and for a job whose PPD only this program reads.
#include <platterline/CloseInheritedDescriptors.h>
#include <platterline/RunFilterMode.h>
#include <platterline/RunModes.h>

int main(int argc, char** argv)
{
    CloseInheritedDescriptors();
    return RunFilterMode(CreateRunMode(argc, argv));
}
