// The classes of the IO-interface registry, each under its own name, and
// the aggregates that build a chain of one direct interface.
#include "IOInterfaceRegistrations.h"

#include <io/AIOClassFactory.h>
#include <io/AIOInterface.h>

namespace {

AClassFactory<AIOInterface> const gAIOInterface("AIOInterface");

}  // namespace

void EnsureIOInterfaceClassesRegistered() noexcept {}
