// The connection family.
#include "Handles.h"

using namespace si;

extern "C" {

// *connection is cleared when the device or the name is null. When CreateConnection fails or
// throws, it keeps its former value, so callers must go by the status and not by the handle.
SIStatus SIConnectionCreate(SIDeviceRef device, const char* serviceName, SIConnectionRef* connection) {
  if (!device || !serviceName) {
    if (connection) *connection = nullptr;
    return kBadArgument;
  }
  if (!connection) return kBadArgument;
  try {
    Connection* made = nullptr;
    Status status = Core(device)->CreateConnection(serviceName, &made);
    if (status == kOK) *connection = Handle(made);
    return status;
  } catch (...) {
    return kIOError;
  }
}

// There is no status to return, so an exception from the destructor ends here instead of crossing
// into C code.
void SIConnectionRelease(SIConnectionRef connection) {
  try {
    delete Core(connection);
  } catch (...) {
  }
}

// Opening an open connection is refused with kBadArgument, the same status as for a null handle,
// and Open is not called a second time.
SIStatus SIConnectionOpen(SIConnectionRef connection) {
  if (!connection || Core(connection)->IsOpen()) return kBadArgument;
  try {
    return Core(connection)->Open();
  } catch (...) {
    return kIOError;
  }
}

// Closing twice is harmless: the second call finds the connection closed and gives kNotOpen.
SIStatus SIConnectionClose(SIConnectionRef connection) {
  if (!connection) return kBadArgument;
  if (!Core(connection)->IsOpen()) return kNotOpen;
  try {
    return Core(connection)->Close();
  } catch (...) {
    return kIOError;
  }
}

Boolean SIConnectionIsOpen(SIConnectionRef connection) { return connection && Core(connection)->IsOpen(); }

// Any nonzero readAll counts as true. The handle and the open state are tested first, so a closed
// connection answers kNotOpen even when buffer or count is null.
SIStatus SIConnectionRead(SIConnectionRef connection, void* buffer, uint32_t* count, uint32_t readAll,
                          int32_t timeoutMicroseconds) {
  if (!connection) return kBadArgument;
  if (!Core(connection)->IsOpen()) return kNotOpen;
  try {
    return Core(connection)->Read(static_cast<std::uint8_t*>(buffer), count, readAll != 0, timeoutMicroseconds);
  } catch (...) {
    return kIOError;
  }
}

// The checks run in the same order as in SIConnectionRead; buffer and count go to Write without a
// test here.
SIStatus SIConnectionWrite(SIConnectionRef connection, const void* buffer, uint32_t* count) {
  if (!connection) return kBadArgument;
  if (!Core(connection)->IsOpen()) return kNotOpen;
  try {
    return Core(connection)->Write(static_cast<const std::uint8_t*>(buffer), count);
  } catch (...) {
    return kIOError;
  }
}

// A null handle gives 0, so callers should test for 0 before they divide by the size or allocate
// with it.
uint16_t SIConnectionGetMaxReadPacketSize(SIConnectionRef connection) {
  return connection ? Core(connection)->MaxReadPacketSize() : 0;
}

uint16_t SIConnectionGetMaxWritePacketSize(SIConnectionRef connection) {
  return connection ? Core(connection)->MaxWritePacketSize() : 0;
}

const char* SIConnectionGetServiceName(SIConnectionRef connection) {
  return connection ? Core(connection)->ServiceName() : nullptr;
}

SIDeviceRef SIConnectionGetDevice(SIConnectionRef connection) {
  return connection ? Handle(Core(connection)->GetDevice()) : nullptr;
}

}  // extern "C"
