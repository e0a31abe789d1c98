// The daemon's one printer interface: asynchronous reads and writes over
// its bulk pipes with at most one of each in flight, writes queued behind
// the one in flight, traffic held while the machine sleeps, and the
// device's end reported. Completions arrive on the engine's run loop and
// reach the engine under its lock.
#ifndef TRV_DOT4D_TRANSPORT_H
#define TRV_DOT4D_TRANSPORT_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dot4 {

// Transport codes.
enum : int {
  kTransportOK = 0,
  kTransportNoRecord = 1,
  kTransportNotOpen = 2,
  kTransportNotFound = 3,
  kTransportZeroLength = 4,
  kTransportNoOutPipe = 5,
  kTransportNotAttached = 21,
  kTransportExists = 22,
  kTransportFailed = 29,
};

struct Dot4DeviceMatch {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint32_t locationID = 0;
  std::uint8_t interfaceClass = 0, interfaceSubClass = 0, interfaceProtocol = 0;
  std::uint16_t alternateSetting = 0xFFFF;  // any
};

// Manufacturer, model, serial number and command set; empty when missing.
// `deviceIDProblem` says why the device ID gave nothing ("no reply", "an
// empty reply", "a reply that is not UTF-8"); empty when it was read.
struct Dot4DeviceIdentity {
  std::string manufacturer, model, serialNumber, commandSet;
  bool hasManufacturer = false, hasModel = false, hasSerialNumber = false, hasCommandSet = false;
  std::string deviceIDProblem;
};

struct Dot4Transport;

// What carries the bytes: the interface's bulk pipes, or a stand-in. A
// started transfer completes later through Dot4TransportReadCompleted or
// Dot4TransportWriteCompleted on the engine's run-loop thread.
class Dot4Pipe {
 public:
  enum class Status { ok, stall, notAttached, failed };
  virtual ~Dot4Pipe() = default;
  virtual Status StartRead(std::uint8_t* buffer, std::size_t length) = 0;
  virtual Status StartWrite(const std::uint8_t* bytes, std::size_t length) = 0;
  virtual bool HasOutPipe() const { return true; }
  // Clears a stall of the in or out pipe.
  virtual void ClearStall(bool in) = 0;
  // Reads the device ID and string descriptors; no transfer is in flight.
  virtual int ReadDeviceIdentity(Dot4DeviceIdentity* identity) = 0;
  // The file whose access rights say who may use the printer (its USB
  // device node); empty when there is none.
  virtual std::string DeviceNode() const { return {}; }
};

// Opens the pipe of the interface the match names; a transport code in
// `code` when it cannot.
using Dot4PipeOpener = std::unique_ptr<Dot4Pipe> (*)(const Dot4DeviceMatch& match, Dot4Transport* transport, int* code);
// The USB opener is the default (also for a null opener); tests put the
// pipes elsewhere.
void Dot4SetPipeOpener(Dot4PipeOpener opener);

using Dot4ReadCallback = void (*)(void* reference, int status, std::size_t count);
using Dot4WriteCallback = void (*)(void* reference, int status);
using Dot4GoneCallback = void (*)(void* reference);

struct Dot4Transport {
  std::unique_ptr<Dot4Pipe> pipe;
  Dot4DeviceMatch match;
  bool writeInFlight = false;
  struct PendingWrite {
    void* reference;
    std::vector<std::uint8_t> bytes;
  };
  std::deque<PendingWrite> pendingWrites;
  void* readReference = nullptr;
  void* writeReference = nullptr;
  std::vector<std::uint8_t> writeBuffer;
  unsigned readDelay = 1000;  // microseconds of back-off after an empty read
  bool readInFlight = false;
  Dot4ReadCallback onRead = nullptr;
  Dot4WriteCallback onWriteDone = nullptr;
  bool suspended = false;
  struct DeferredRead {
    std::uint8_t* buffer = nullptr;
    std::size_t length = 0;
    void* reference = nullptr;
  } deferred;
  bool hasDeferred = false;
  void* goneReference = nullptr;
  Dot4GoneCallback onGone = nullptr;
  std::mutex transferLock;  // held while a device-ID read excludes transfers
};

int Dot4TransportOpen(const Dot4DeviceMatch* match, Dot4Transport** out, void* reference, Dot4ReadCallback onRead,
                      Dot4WriteCallback onWriteDone, Dot4GoneCallback onGone);
// Hands every queued write to onWriteDone with 21, in order.
int Dot4TransportClose(Dot4Transport* transport);
int Dot4TransportRead(Dot4Transport* transport, std::uint8_t* buffer, std::size_t length, void* reference);
int Dot4TransportWrite(Dot4Transport* transport, const std::uint8_t* bytes, std::size_t length, void* reference);
int Dot4TransportReadDeviceIdentity(Dot4Transport* transport, Dot4DeviceIdentity* identity);

// Completions, on the engine's run loop; each takes the engine lock.
void Dot4TransportReadCompleted(Dot4Transport* transport, Dot4Pipe::Status status, std::size_t count);
void Dot4TransportWriteCompleted(Dot4Transport* transport, Dot4Pipe::Status status);
// Power and device notices: 1 going to sleep, 0 awake, 2 device gone.
void Dot4TransportStatus(Dot4Transport* transport, int status);
// The same for the process's transport, when there is one; from any thread.
void Dot4TransportNotice(int status);
// No write of the process's transport is in flight (or there is none).
bool Dot4TransportSettled();

}  // namespace dot4

#endif
