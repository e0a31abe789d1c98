/*
 * Finds one printer interface on the USB bus, claims it and turns its bulk endpoints into a
 * Dot4Pipe for the transport. Dot4OpenUSBPipe narrows the choice step by step, from device to
 * interface number to claim to alternate setting to endpoints, and gives up with null at the first
 * step that finds nothing. The resulting USBPipe passes itself as the context of its run-loop
 * sources and of each transfer it starts. Ready then lets the USB layer handle its events, and
 * ReadDone and WriteDone translate the outcome and hand it to the transport. The pipe must
 * therefore stay at one address for as long as its sources and transfers exist.
 */
#include "USBPipe.h"

#include "DeviceGoneNotice.h"
#include "DeviceIdentity.h"

#include <CoreFoundation/CoreFoundation.h>
#include <usb/RunLoopEventSources.h>
#include <usb/USBBus.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace dot4 {
namespace {

using trvusb::Result;

// Ten pauses of 100 ms between eleven claims make the one second of waiting, plus whatever the
// claims themselves take.
constexpr int kBusyRetries = 10;
constexpr auto kBusyPause = std::chrono::milliseconds(100);

// Results without a case of their own, such as busy or timeout, become failed. ReadDone therefore
// has to pick out a timeout before calling this.
Dot4Pipe::Status FromResult(Result result) {
  switch (result) {
    case Result::ok:
      return Dot4Pipe::Status::ok;
    case Result::stall:
      return Dot4Pipe::Status::stall;
    case Result::noDevice:
      return Dot4Pipe::Status::notAttached;
    default:
      return Dot4Pipe::Status::failed;
  }
}

bool SameKind(const trvusb::InterfaceSetting& setting, const Dot4DeviceMatch& match) {
  return setting.interfaceClass == match.interfaceClass && setting.subclass == match.interfaceSubClass &&
         setting.protocol == match.interfaceProtocol;
}

// The result points into `settings`, so it is valid only while that vector lives unchanged. Null
// means the interface has no such alternate setting.
const trvusb::InterfaceSetting* Setting(const std::vector<trvusb::InterfaceSetting>& settings, std::uint8_t number,
                                        std::uint8_t alternate) {
  for (const trvusb::InterfaceSetting& s : settings) {
    if (s.number == number && s.alternate == alternate) return &s;
  }
  return nullptr;
}

class USBPipe final : public Dot4Pipe {
 public:
  USBPipe(std::shared_ptr<trvusb::USBDeviceHandle> device, std::unique_ptr<trvusb::USBInterface> interface,
          Dot4InterfaceInfo info, std::uint8_t inPipe, std::uint8_t outPipe, Dot4Transport* transport)
      : device_(std::move(device)),
        interface_(std::move(interface)),
        info_(info),
        in_(inPipe),
        out_(outPipe),
        transport_(transport) {}
  // The sources go first so that the run loop no longer calls Ready on a pipe being torn down. The
  // aborts need the interface, so it is released after them.
  ~USBPipe() override {
    sources_.Clear();
    if (in_) interface_->Abort(in_);
    if (out_) interface_->Abort(out_);
    gone_.reset();
    interface_.reset();  // the claim ends; transfers still in flight end silently
  }

  void WatchForItsEnd() {
    gone_ = std::make_unique<Dot4DeviceGoneNotice>(trvusb::USBBus::Shared(), device_->Identity(), transport_);
  }

  // The system bus names a device "usb:<bus>:<address>"; its node is
  // /dev/bus/usb/<bus>/<address>, three digits each.
  std::string DeviceNode() const override {
    // The trailing %c catches anything after the address: "usb:1:7" converts two fields and gives
    // /dev/bus/usb/001/007, while "usb:1:7x" converts three and gives an empty string.
    unsigned bus = 0, address = 0;
    char tail = 0;
    if (std::sscanf(device_->Identity().c_str(), "usb:%u:%u%c", &bus, &address, &tail) != 2) return {};
    char node[40];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
  }

  // The layer's event descriptors as sources of the calling thread's run loop.
  bool Watch() { return sources_.Add(interface_->EventDescriptors(), Ready, this) && !sources_.Empty(); }

  Status StartRead(std::uint8_t* buffer, std::size_t length) override {
    if (!in_) return Status::failed;
    return FromResult(interface_->StartBulk(in_, buffer, length, ReadDone, this));
  }
  Status StartWrite(const std::uint8_t* bytes, std::size_t length) override {
    // The bytes are the transport's write buffer, which stays until the end.
    return FromResult(interface_->StartBulk(out_, const_cast<std::uint8_t*>(bytes), length, WriteDone, this));
  }
  // Zero can stand for a missing pipe because endpoint address 0 belongs to the control endpoint
  // and is never a bulk one.
  bool HasOutPipe() const override { return out_ != 0; }
  void ClearStall(bool in) override { interface_->ClearStall(in ? in_ : out_); }
  int ReadDeviceIdentity(Dot4DeviceIdentity* identity) override {
    Dot4ControlIn control = [this](std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                   std::uint16_t length) -> std::optional<std::vector<std::uint8_t>> {
      std::vector<std::uint8_t> reply(length);
      std::size_t transferred = 0;
      if (device_->ControlIn(type, request, value, index, reply.data(), length, 5000, transferred) != Result::ok) {
        return std::nullopt;
      }
      // A device may send less than was asked for, so the reply is cut to the bytes that arrived
      // and holds no zero padding.
      reply.resize(transferred);
      return reply;
    };
    Dot4ReadDeviceIdentity(control, info_, identity);
    return 0;
  }

 private:
  static void Ready(void* context) { static_cast<USBPipe*>(context)->interface_->HandleEvents(); }
  // A read that ended without data (a time-out) is an empty read: the
  // transport backs off and reads again.
  static void ReadDone(void* context, Result result, std::size_t transferred) {
    auto* self = static_cast<USBPipe*>(context);
    // The end is announced before the read's completion is passed on. The notice is null until
    // WatchForItsEnd has run, hence the check.
    if (result == Result::noDevice && self->gone_) self->gone_->Gone();
    Dot4TransportReadCompleted(self->transport_, result == Result::timeout ? Status::ok : FromResult(result),
                               transferred);
  }
  // The byte count is dropped because the transport's write completion takes only a status. A
  // timed-out write counts as failed, unlike a timed-out read.
  static void WriteDone(void* context, Result result, std::size_t) {
    auto* self = static_cast<USBPipe*>(context);
    Dot4TransportWriteCompleted(self->transport_, FromResult(result));
  }

  std::shared_ptr<trvusb::USBDeviceHandle> device_;
  // Declared after device_, so it is also destroyed before the device handle it was claimed from.
  std::unique_ptr<trvusb::USBInterface> interface_;
  Dot4InterfaceInfo info_;
  std::uint8_t in_, out_;
  Dot4Transport* transport_;
  trvusb::RunLoopEventSources sources_;
  std::unique_ptr<Dot4DeviceGoneNotice> gone_;
};

}  // namespace

// `code` starts as not found and changes only on success, so each null return reports
// kTransportNotFound, even when the interface exists but stayed busy.
std::unique_ptr<Dot4Pipe> Dot4OpenUSBPipe(const Dot4DeviceMatch& match, Dot4Transport* transport, int* code) {
  *code = kTransportNotFound;
  // The first device of the vendor, product and location.
  std::shared_ptr<trvusb::USBDeviceHandle> device;
  for (const auto& candidate : trvusb::USBBus::Shared().Devices()) {
    const trvusb::DeviceDescriptor& d = candidate->Descriptor();
    if (d.vendorID == match.vendorID && d.productID == match.productID && candidate->LocationID() == match.locationID) {
      device = candidate;
      break;
    }
  }
  if (!device) return nullptr;
  // The first interface setting of the class, subclass and protocol (and
  // alternate setting, unless any will do) names the interface.
  const std::vector<trvusb::InterfaceSetting> settings = device->Interfaces();
  // Points into `settings`, as `chosen` does below, so that vector is kept for the whole function.
  const trvusb::InterfaceSetting* named = nullptr;
  for (const trvusb::InterfaceSetting& s : settings) {
    if (SameKind(s, match) && (match.alternateSetting == 0xFFFF || s.alternate == match.alternateSetting)) {
      named = &s;
      break;
    }
  }
  if (!named) return nullptr;
  const std::uint8_t number = named->number;

  // Another holder of the interface is waited out for about a second.
  std::unique_ptr<trvusb::USBInterface> interface;
  for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
    Result claimed = Result::ok;
    interface = device->Claim(number, claimed);
    // Only busy is worth another try; any other failure ends the loop at once with a null
    // interface.
    if (interface || claimed != Result::busy) break;
    if (attempt < kBusyRetries) std::this_thread::sleep_for(kBusyPause);
  }
  if (!interface) return nullptr;

  // The alternate setting: the first whose class, subclass and protocol
  // match, or the one asked for, which must match too.
  const trvusb::InterfaceSetting* chosen = nullptr;
  if (match.alternateSetting == 0xFFFF) {
    // Goes by alternate number, not by descriptor order, and moves on when a matching setting
    // cannot be selected. If alternate 0 has another protocol and 1 matches, 1 is chosen.
    for (unsigned alternate = 0; alternate <= 254 && !chosen; ++alternate) {
      const trvusb::InterfaceSetting* s = Setting(settings, number, static_cast<std::uint8_t>(alternate));
      if (s && SameKind(*s, match) && interface->SelectAlternate(s->alternate) == Result::ok) chosen = s;
    }
  } else if (match.alternateSetting <= 0xFF) {
    const auto wanted = static_cast<std::uint8_t>(match.alternateSetting);
    std::uint8_t current = 0;
    const trvusb::InterfaceSetting* s = Setting(settings, number, wanted);
    // The current setting is asked for first, so that an interface already on the wanted one is
    // not switched again.
    if (s && SameKind(*s, match) && interface->CurrentAlternate(current) == Result::ok &&
        (current == wanted || interface->SelectAlternate(wanted) == Result::ok)) {
      chosen = s;
    }
  }
  if (!chosen) return nullptr;

  // The bulk pipes: the last of each direction.
  std::uint8_t inPipe = 0, outPipe = 0;
  // Later endpoints overwrite earlier ones. Address 1 is an out pipe and 130 (0x82) an in pipe,
  // since the top bit gives the direction. A direction without a bulk endpoint stays 0.
  for (const trvusb::Endpoint& e : chosen->endpoints) {
    if (e.TransferType() != trvusb::kTransferBulk) continue;
    (e.IsIn() ? inPipe : outPipe) = e.address;
  }
  Dot4InterfaceInfo info{device->ConfigurationValue(), number, chosen->alternate};
  auto pipe = std::make_unique<USBPipe>(device, std::move(interface), info, inPipe, outPipe, transport);
  // Without a source on the run loop no completion would ever arrive, so the pipe is dropped here,
  // which also gives up the claim.
  if (!pipe->Watch()) return nullptr;
  pipe->WatchForItsEnd();
  *code = kTransportOK;
  return pipe;
}

}  // namespace dot4
