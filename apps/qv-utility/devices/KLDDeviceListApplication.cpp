#include "KLDDeviceListApplication.h"

namespace {

KLDDeviceListApplication* gShared = nullptr;

}  // namespace

KLDDeviceListApplication* KLDDeviceListApplication::shared()
{
    return gShared;
}

void KLDDeviceListApplication::setShared(KLDDeviceListApplication* application)
{
    gShared = application;
}
