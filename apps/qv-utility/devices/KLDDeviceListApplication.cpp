/*
 * Keeps the registered application as a plain pointer: nothing is owned here, and a later
 * registration replaces the earlier one.
 */
#include "KLDDeviceListApplication.h"

namespace kld::utility {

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

}  // namespace kld::utility
