// The store of the driver defaults follows the scheduler: CUPS 1.4 and later
// keep them in the queue's PPD, earlier versions in a property-list file.
#include <defaults/DriverDefaults.h>

#include <defaults/ADriverDefaultsPListImpl.h>
#include <defaults/ADriverDefaultsPPDImpl.h>

#include <frontend/ACUPSEnvironment.h>
#include <printerdb/ADriverDefaults.h>
#include <trvutils/ASharedObject.h>

IDriverDefaultsImpl* CreateDriverDefaultsImpl(int mode)
{
    IDriverDefaultsImpl* store = nullptr;
    if (ACUPSEnvironment::Instance().GetCUPSVersion() <= 0x13F)
        store = ASharedObject<ADriverDefaultsPListImpl>::Create();
    else
        store = ASharedObject<ADriverDefaultsPPDImpl>::Create();
    if (store == nullptr)
        return nullptr;
    bool opened = false;
    try {
        opened = store->Open(mode);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        store->Release();
        return nullptr;
    }
    return store;
}

bool OpenDriverDefaults(int mode)
{
    return ADriverDefaults::Instance().Adopt(CreateDriverDefaultsImpl(mode));
}
