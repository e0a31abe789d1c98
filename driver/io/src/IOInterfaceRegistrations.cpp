// The classes of the IO-interface registry, each under its own name, and
// the aggregates that build a chain of one direct interface.
#include "IOInterfaceRegistrations.h"

#include <io/AIOBufferedInterface.h>
#include <io/AIOClassFactory.h>
#include <io/AIOConnectionInterfaces.h>
#include <io/AIOInterface.h>

namespace {

// These are objects at namespace scope, so they are set up during static initialisation, in the
// order written here. The string is the name a class is asked for by, and it has to match the
// spelling used in the chains below.
AClassFactory<AIOInterface> const gAIOInterface("AIOInterface");
AClassFactory<AIOBufferedInterface> const gAIOBufferedInterface("AIOBufferedInterface");
AClassFactory<AIOUSBInterface> const gAIOUSBInterface("AIOUSBInterface");
AClassFactory<AIOBluetoothInterface> const gAIOBluetoothInterface("AIOBluetoothInterface");
AClassFactory<AIOWendrelInterface> const gAIOWendrelInterface("AIOWendrelInterface");
AClassFactory<AIORendezvousInterface> const gAIORendezvousInterface("AIORendezvousInterface");
AClassFactory<AIOAppleTalkInterface> const gAIOAppleTalkInterface("AIOAppleTalkInterface");

// Each chain refers to its interface by registered name, not by type, so the compiler cannot catch
// a misspelt entry.
char const* const kUSBChain[] = {"AIOUSBInterface"};
char const* const kBluetoothChain[] = {"AIOBluetoothInterface"};
char const* const kWendrelChain[] = {"AIOWendrelInterface"};
char const* const kRendezvousChain[] = {"AIORendezvousInterface"};
char const* const kAppleTalkChain[] = {"AIOAppleTalkInterface"};

// The last argument is the number of names in the chain and must change along with the array.
AAggregateClassFactory const gThreadedUSB("AIOThreadedUSBInterfaceFactory", kUSBChain, 1);
AAggregateClassFactory const gThreadedBluetooth("AIOThreadedBluetoothInterfaceFactory", kBluetoothChain, 1);
AAggregateClassFactory const gThreadedWendrel("AIOThreadedWendrelInterfaceFactory", kWendrelChain, 1);
AAggregateClassFactory const gThreadedRendezvous("AIOThreadedRendezvousInterfaceFactory", kRendezvousChain, 1);
AAggregateClassFactory const gThreadedAT("AIOThreadedATInterfaceFactory", kAppleTalkChain, 1);

}  // namespace

// Empty on purpose: a reference to this function makes the linker take this object file from a
// static library, and the registration objects above come with it.
void EnsureIOInterfaceClassesRegistered() noexcept {}
