// The interface's bulk pipes on the USB layer: the interface found by the
// device's vendor, product and location and by its class, subclass,
// protocol and alternate setting; claimed for exclusive use, waiting out
// another holder for about a second; transfers started asynchronously and
// completed on the engine's run loop, which watches the layer's event
// descriptors.
#ifndef TRV_DOT4D_USBPIPE_H
#define TRV_DOT4D_USBPIPE_H

#include "Transport.h"

namespace dot4 {

// Opens the pipes on the process's USB bus, on the calling thread's run loop.
std::unique_ptr<Dot4Pipe> Dot4OpenUSBPipe(const Dot4DeviceMatch& match, Dot4Transport* transport, int* code);

}  // namespace dot4

#endif
