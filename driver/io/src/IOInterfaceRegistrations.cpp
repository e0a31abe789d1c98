// The classes of the IO-interface registry, each under its own name, and
// the aggregates that build a chain of one direct interface.
#include "IOInterfaceRegistrations.h"

#include <io/AIOBufferedInterface.h>
#include <io/AIOClassFactory.h>
#include <io/AIOInterface.h>

namespace {

AClassFactory<AIOInterface> const gAIOInterface("AIOInterface");
AClassFactory<AIOBufferedInterface> const gAIOBufferedInterface("AIOBufferedInterface");

}  // namespace

void EnsureIOInterfaceClassesRegistered() noexcept {}
