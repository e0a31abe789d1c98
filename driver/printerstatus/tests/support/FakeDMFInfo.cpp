// The "DMFInfo.bundle" of the status tests: a plug-in whose procedure table
// the test program itself fills, so each test scripts the status engine.
#include <dmfaccessor/DMFAccessorProcs.h>

extern "C" void TRVTestFillDMFProcs(DMFAccessorProcs* procs);

extern "C" __attribute__((visibility("default"))) void GetDMFAccessorProcs(DMFAccessorProcs* procs)
{
    TRVTestFillDMFProcs(procs);
}
