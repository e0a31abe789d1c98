// The system's bus over libusb-1.0. Each call opens what it needs and
// closes it again; a claimed interface keeps its device open until the
// claim ends. The kernel's printer driver is detached while an interface
// is claimed and attached again afterwards. Arrivals and removals come
// from libusb's hotplug notices where it has them; elsewhere a watch looks
// at the bus every half second.
#include "SystemBus.h"

#include "DeviceChanges.h"

#include <libusb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace trvusb {
namespace {

// Translates libusb's world into the bus interface: error codes and transfer statuses become
// Result values, and descriptors become plain structs copied once per device. SystemBus owns the
// one libusb context; the devices it lists, the interfaces they claim and the watches it makes all
// borrow that context, so they must be gone before the bus is. Devices hands out SystemDevice
// objects, Claim on one of them opens a handle and passes it to a SystemInterface, and that object
// closes it. Completions of started transfers and hotplug notices arrive only while some thread
// handles the context's events.
Result FromLibusb(int code) {
  switch (code) {
    case LIBUSB_SUCCESS:
      return Result::ok;
    case LIBUSB_ERROR_TIMEOUT:
      return Result::timeout;
    case LIBUSB_ERROR_PIPE:
      return Result::stall;
    case LIBUSB_ERROR_NO_DEVICE:
      return Result::noDevice;
    case LIBUSB_ERROR_BUSY:
      return Result::busy;
    case LIBUSB_ERROR_ACCESS:
      return Result::access;
    case LIBUSB_ERROR_NOT_FOUND:
      return Result::notFound;
    case LIBUSB_ERROR_INVALID_PARAM:
      return Result::invalid;
    default:
      return Result::io;
  }
}

// Cancelled, overflowed and failed transfers all fall to the default, so the completion call of an
// aborted transfer sees Result::io.
Result FromTransfer(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
      return Result::ok;
    case LIBUSB_TRANSFER_TIMED_OUT:
      return Result::timeout;
    case LIBUSB_TRANSFER_STALL:
      return Result::stall;
    case LIBUSB_TRANSFER_NO_DEVICE:
      return Result::noDevice;
    default:
      return Result::io;
  }
}

// Owns the open handle and the claim on one interface. Synchronous transfers go through Bulk;
// started ones are tracked as Jobs in inFlight_ until Finished removes them.
class SystemInterface final : public USBInterface {
 public:
  SystemInterface(libusb_context* context, libusb_device_handle* handle, std::uint8_t number, bool reattach)
      : context_(context), handle_(handle), number_(number), reattach_(reattach) {}
  // Marks each job silent and cancels it, then handles events until Finished has removed them all.
  // Cancelling only asks for the end of a transfer; the job is freed later, in Finished, which
  // needs the same lock, so the lock must be released before events are handled.
  ~SystemInterface() override {
    // Transfers in flight are cancelled and waited for, without their calls.
    {
      std::lock_guard<std::mutex> hold(inFlightLock_);
      for (Job* job : inFlight_) {
        job->silent = true;
        libusb_cancel_transfer(job->transfer);
      }
    }
    // Waits at most 100 turns of up to 10 ms, about one second, so a transfer that never reports
    // its end cannot hold the destructor forever.
    for (int turns = 0; InFlight() && turns < 100; ++turns) {
      timeval wait{0, 10000};
      libusb_handle_events_timeout_completed(context_, &wait, nullptr);
    }
    // The order matters: the kernel driver cannot be attached while the interface is still
    // claimed, and both calls need the open handle.
    libusb_release_interface(handle_, number_);
    if (reattach_) libusb_attach_kernel_driver(handle_, number_);
    libusb_close(handle_);
  }

  Result CurrentAlternate(std::uint8_t& alternate) override {
    alternate = alternate_;
    return Result::ok;
  }
  Result SelectAlternate(std::uint8_t alternate) override {
    Result r = FromLibusb(libusb_set_interface_alt_setting(handle_, number_, alternate));
    // CurrentAlternate answers from this copy without asking the device, so it changes only after
    // the device has accepted the setting.
    if (r == Result::ok) alternate_ = alternate;
    return r;
  }
  Result BulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                  std::size_t& transferred) override {
    return Bulk(endpoint, data, length, timeoutMs, transferred);
  }
  Result BulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                   std::size_t& transferred) override {
    return Bulk(endpoint, const_cast<std::uint8_t*>(data), length, timeoutMs, transferred);
  }
  Result ClearStall(std::uint8_t endpoint) override { return FromLibusb(libusb_clear_halt(handle_, endpoint)); }
  // Cancels what StartBulk has in flight on this endpoint; blocking Bulk calls are not in the
  // list. It does not wait: each done call follows from Finished once events are handled. Holding
  // the lock keeps a job from being freed while it is being cancelled. With nothing in flight it
  // still answers ok.
  Result Abort(std::uint8_t endpoint) override {
    std::lock_guard<std::mutex> hold(inFlightLock_);
    for (Job* job : inFlight_) {
      if (job->transfer->endpoint == endpoint) libusb_cancel_transfer(job->transfer);
    }
    return Result::ok;
  }

  // Starts a transfer without a time limit and returns at once. The caller's buffer must stay
  // valid until done is called. If the result is not ok, done is never called. The length limit is
  // there because libusb takes an int.
  Result StartBulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, TransferDone done,
                   void* context) override {
    if (!done || length > static_cast<std::size_t>(INT_MAX)) return Result::invalid;
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (!transfer) return Result::io;
    auto* job = new Job{this, transfer, done, context, false};
    libusb_fill_bulk_transfer(transfer, handle_, endpoint, data, static_cast<int>(length), Finished, job, 0);
    {
      // The job is listed before it is submitted, because another thread may run Finished before
      // the submit call returns. Listed afterwards, a job already deleted would stay in the list.
      std::lock_guard<std::mutex> hold(inFlightLock_);
      inFlight_.push_back(job);
    }
    Result r = FromLibusb(libusb_submit_transfer(transfer));
    if (r != Result::ok) {
      {
        std::lock_guard<std::mutex> hold(inFlightLock_);
        inFlight_.erase(std::remove(inFlight_.begin(), inFlight_.end(), job), inFlight_.end());
      }
      libusb_free_transfer(transfer);
      delete job;
    }
    return r;
  }
  // The library's own descriptors: its event and timer descriptors and the
  // device's.
  std::vector<int> EventDescriptors() override {
    std::vector<int> out;
    if (const libusb_pollfd** fds = libusb_get_pollfds(context_)) {
      for (const libusb_pollfd** f = fds; *f; ++f)
        out.push_back((*f)->fd);
      libusb_free_pollfds(fds);
    }
    return out;
  }
  // Never blocks. The context is shared by the whole bus, so this can also run completions of
  // other interfaces and hotplug notices.
  void HandleEvents() override {
    timeval none{0, 0};
    libusb_handle_events_timeout_completed(context_, &none, nullptr);
  }

 private:
  Result Bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
              std::size_t& transferred) {
    transferred = 0;
    // libusb counts in int: long transfers go in pieces of at most 1 GiB.
    std::size_t done = 0;
    Result r = Result::ok;
    // The body runs at least once, so a length of 0 still sends one empty transfer. A length of
    // 2.5 GiB goes as 1, 1 and 0.5 GiB. A piece that moves less than asked ends the loop, since a
    // short transfer marks the end of the data. The timeout applies to each piece, not to the sum.
    do {
      int chunk = static_cast<int>(std::min<std::size_t>(length - done, 1u << 30));
      int n = 0;
      r = FromLibusb(libusb_bulk_transfer(handle_, endpoint, data + done, chunk, &n, timeoutMs));
      // Bytes moved before a timeout or an error still count, so the caller can get a failing
      // result with transferred above 0.
      done += static_cast<std::size_t>(std::max(n, 0));
      if (r != Result::ok || n < chunk) break;
    } while (done < length);
    transferred = done;
    return r;
  }

  struct Job {
    SystemInterface* owner = nullptr;
    libusb_transfer* transfer = nullptr;
    TransferDone done = nullptr;
    void* context = nullptr;
    bool silent = false;
  };
  // Runs on whichever thread handles events. It copies the job under the lock, so that silent is
  // read as the destructor left it, then frees the transfer and the job before calling done. The
  // lock is no longer held by then, so done may start the next transfer.
  static void LIBUSB_CALL Finished(libusb_transfer* transfer) {
    auto* job = static_cast<Job*>(transfer->user_data);
    Job ended;
    {
      std::lock_guard<std::mutex> hold(job->owner->inFlightLock_);
      auto& inFlight = job->owner->inFlight_;
      inFlight.erase(std::remove(inFlight.begin(), inFlight.end(), job), inFlight.end());
      ended = *job;
    }
    const Result result = FromTransfer(transfer->status);
    const auto transferred = static_cast<std::size_t>(std::max(transfer->actual_length, 0));
    libusb_free_transfer(transfer);
    delete job;
    if (!ended.silent) ended.done(ended.context, result, transferred);
  }

  libusb_context* context_;
  libusb_device_handle* handle_;
  std::uint8_t number_;
  bool reattach_;
  std::uint8_t alternate_ = 0;
  bool InFlight() {
    std::lock_guard<std::mutex> hold(inFlightLock_);
    return !inFlight_.empty();
  }

  std::mutex inFlightLock_;     // starts come from any thread, ends on the events' thread
  std::vector<Job*> inFlight_;  // in start order
};

// Keeps a reference on the libusb device and a copy of its descriptors. The getters answer from
// that copy, without opening the device, so they still work for a device that has left.
class SystemDevice final : public USBDeviceHandle {
 public:
  SystemDevice(libusb_context* context, libusb_device* device) : context_(context), device_(libusb_ref_device(device)) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(device_, &d) == 0) {
      descriptor_.vendorID = d.idVendor;
      descriptor_.productID = d.idProduct;
      descriptor_.manufacturerIndex = d.iManufacturer;
      descriptor_.productIndex = d.iProduct;
      descriptor_.serialIndex = d.iSerialNumber;
    }
    std::uint8_t ports[7];
    int count = libusb_get_port_numbers(device_, ports, 7);
    // Bus number in the top byte, then one hex digit per port from the root down: bus 1, port 2,
    // port 3 gives 0x01230000. Six digits fit; a failed port query returns a negative count and
    // leaves the bus byte alone.
    location_ = static_cast<std::uint32_t>(libusb_get_bus_number(device_)) << 24;
    for (int i = 0; i < count && i < 6; ++i)
      location_ |= static_cast<std::uint32_t>(ports[i] & 0xF) << (20 - 4 * i);
    identity_ = "usb:" + std::to_string(libusb_get_bus_number(device_)) + ":" +
                std::to_string(libusb_get_device_address(device_));
    libusb_config_descriptor* config = nullptr;
    // A device without an active configuration keeps an empty interface list and the default
    // configuration value 1.
    if (libusb_get_active_config_descriptor(device_, &config) == 0 && config) {
      configuration_ = config->bConfigurationValue;
      for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        // Each alternate setting becomes its own entry, so an interface with two settings appears
        // twice with the same number.
        for (int a = 0; a < itf.num_altsetting; ++a) {
          const libusb_interface_descriptor& alt = itf.altsetting[a];
          InterfaceSetting s;
          s.number = alt.bInterfaceNumber;
          s.alternate = alt.bAlternateSetting;
          s.interfaceClass = alt.bInterfaceClass;
          s.subclass = alt.bInterfaceSubClass;
          s.protocol = alt.bInterfaceProtocol;
          for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            s.endpoints.push_back(Endpoint{ep.bEndpointAddress, ep.bmAttributes, ep.wMaxPacketSize, ep.bInterval});
          }
          interfaces_.push_back(std::move(s));
        }
      }
      libusb_free_config_descriptor(config);
    }
  }
  ~SystemDevice() override { libusb_unref_device(device_); }

  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::uint32_t LocationID() const override { return location_; }
  std::string Identity() const override { return identity_; }
  std::uint8_t ConfigurationValue() const override { return configuration_; }
  std::vector<InterfaceSetting> Interfaces() const override { return interfaces_; }

  Result ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                   std::uint8_t* data, std::uint16_t length, unsigned timeoutMs, std::size_t& transferred) override {
    transferred = 0;
    libusb_device_handle* handle = nullptr;
    Result r = FromLibusb(libusb_open(device_, &handle));
    if (r != Result::ok) return r;
    // A negative return is an error code and anything else is the byte count, so a short answer is
    // still ok.
    int n = libusb_control_transfer(handle, requestType, request, value, index, data, length, timeoutMs);
    libusb_close(handle);
    if (n < 0) return FromLibusb(n);
    transferred = static_cast<std::size_t>(n);
    return Result::ok;
  }

  // Opens a handle of its own, moves the kernel driver out of the way and claims the interface. On
  // failure the driver is put back and the handle closed; on success both duties pass to the
  // SystemInterface.
  std::unique_ptr<USBInterface> Claim(std::uint8_t interfaceNumber, Result& result) override {
    libusb_device_handle* handle = nullptr;
    result = FromLibusb(libusb_open(device_, &handle));
    if (result != Result::ok) return nullptr;
    // True only if a driver was active and this call detached it, so a driver that was not there
    // before is never attached afterwards.
    bool reattach = libusb_kernel_driver_active(handle, interfaceNumber) == 1 &&
                    libusb_detach_kernel_driver(handle, interfaceNumber) == 0;
    result = FromLibusb(libusb_claim_interface(handle, interfaceNumber));
    if (result != Result::ok) {
      if (reattach) libusb_attach_kernel_driver(handle, interfaceNumber);
      libusb_close(handle);
      return nullptr;
    }
    return std::make_unique<SystemInterface>(context_, handle, interfaceNumber, reattach);
  }

 private:
  libusb_context* context_;
  libusb_device* device_;
  DeviceDescriptor descriptor_;
  std::uint32_t location_ = 0;
  std::string identity_;
  std::uint8_t configuration_ = 1;
  std::vector<InterfaceSetting> interfaces_;
};

constexpr unsigned kPollIntervalMs = 500;

class SystemBus;

// A watch fed by the bus's one hotplug callback: the notices are queued
// where libusb hands them out (whichever thread handles its events) and
// reported by HandleEvents on the watcher's thread.
class HotplugWatch final : public DeviceWatch {
 public:
  HotplugWatch(SystemBus& bus, libusb_context* libusb, int events, DeviceWatch::Callback callback, void* context)
      : bus_(bus), libusb_(libusb), events_(events), callback_(callback), context_(context) {}
  ~HotplugWatch() override;

  // On the thread that handles libusb's events, under the bus's watch lock.
  void Queue(Change change, std::shared_ptr<USBDeviceHandle> device) {
    {
      // The entry goes in before the descriptor is signalled, so a watcher woken by the write
      // finds it.
      std::lock_guard<std::mutex> hold(queueLock_);
      queue_.emplace_back(change, std::move(device));
    }
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd's counter, which makes it readable. The result can be ignored: the
    // write is refused only when the counter is full, and then it is readable already.
    ssize_t written = ::write(events_, &one, sizeof one);
    (void)written;
  }

  // Its own descriptor, and libusb's event and timer descriptors, whose
  // events carry the notices; not the descriptors of devices open now
  // (watched for writing, and closed with their device).
  std::vector<int> EventDescriptors() override {
    std::vector<int> out{events_};
    if (const libusb_pollfd** fds = libusb_get_pollfds(libusb_)) {
      for (const libusb_pollfd** f = fds; *f; ++f) {
        if (((*f)->events & POLLIN) != 0) out.push_back((*f)->fd);
      }
      libusb_free_pollfds(fds);
    }
    return out;
  }
  void HandleEvents() override {
    timeval none{0, 0};
    libusb_handle_events_timeout_completed(libusb_, &none, nullptr);
    std::uint64_t count = 0;
    // One read resets the counter to 0 however many notices it counted. It must come before the
    // swap: a notice queued in between is then reported now, and one queued after the swap leaves
    // the descriptor readable for the next round.
    ssize_t read = ::read(events_, &count, sizeof count);
    (void)read;
    std::deque<std::pair<Change, std::shared_ptr<USBDeviceHandle>>> ready;
    {
      std::lock_guard<std::mutex> hold(queueLock_);
      ready.swap(queue_);
    }
    // The callbacks run on the swapped-out queue with no lock held, so new notices can be queued
    // meanwhile.
    for (const auto& [change, device] : ready)
      callback_(context_, change, device);
  }
  bool Announced() const override { return true; }

 private:
  SystemBus& bus_;
  libusb_context* libusb_;
  int events_;
  DeviceWatch::Callback callback_;
  void* context_;
  std::mutex queueLock_;
  std::deque<std::pair<Change, std::shared_ptr<USBDeviceHandle>>> queue_;
};

class SystemBus final : public USBBus {
 public:
  SystemBus() {
    // A failed start leaves context_ null: Devices then answers an empty list, WatchDevices null,
    // and Error the reason.
    if (libusb_init(&context_) != 0) {
      context_ = nullptr;
      error_ = "the USB library cannot be started";
    }
  }
  ~SystemBus() override {
    if (!context_) return;
    if (registered_) libusb_hotplug_deregister_callback(context_, hotplug_);
    libusb_exit(context_);
  }

  // The caller owns the watch; watches_ holds only a raw pointer that the watch's destructor
  // removes through Forget. Hotplug takes and releases watchesLock_ itself, so the lock is taken
  // here only afterwards.
  std::unique_ptr<DeviceWatch> WatchDevices(DeviceWatch::Callback callback, void* context) override {
    if (!callback || !context_) return nullptr;
    if (!Hotplug()) return MakePollingWatch(*this, kPollIntervalMs, callback, context);
    int events = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (events < 0) return nullptr;
    auto watch = std::make_unique<HotplugWatch>(*this, context_, events, callback, context);
    std::lock_guard<std::mutex> hold(watchesLock_);
    watches_.push_back(watch.get());
    return watch;
  }

  void Forget(HotplugWatch* watch) {
    std::lock_guard<std::mutex> hold(watchesLock_);
    watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
  }

  std::vector<std::shared_ptr<USBDeviceHandle>> Devices() override {
    std::vector<std::shared_ptr<USBDeviceHandle>> out;
    if (!context_) return out;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context_, &list);
    for (ssize_t i = 0; i < count; ++i)
      out.push_back(std::make_shared<SystemDevice>(context_, list[i]));
    // Drops the list's own references too; each SystemDevice has taken its own by now. After an
    // error the count is negative and the list null.
    if (list) libusb_free_device_list(list, 1);
    return out;
  }

  const std::string& Error() const override { return error_; }

 private:
  // The one hotplug callback of the bus, registered with the first watch;
  // false where libusb has no hotplug notices.
  bool Hotplug() {
    std::lock_guard<std::mutex> hold(watchesLock_);
    if (registered_) return true;
    if (hotplugRefused_ || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
    const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    // The flags are 0, so devices already attached are not announced. Asking for them would call
    // Notice from inside this call, and Notice would wait for the lock held here.
    if (libusb_hotplug_register_callback(context_, events, 0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, Notice, this, &hotplug_) != LIBUSB_SUCCESS) {
      // A refusal is remembered, so later watches poll without trying again.
      hotplugRefused_ = true;
      return false;
    }
    registered_ = true;
    return true;
  }
  static int LIBUSB_CALL Notice(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                void* self) {
    auto* bus = static_cast<SystemBus*>(self);
    const auto change =
        event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT ? DeviceWatch::Change::left : DeviceWatch::Change::arrived;
    // One device object is shared by all watches, built before the lock is taken.
    auto handle = std::make_shared<SystemDevice>(context, device);
    std::lock_guard<std::mutex> hold(bus->watchesLock_);
    for (HotplugWatch* watch : bus->watches_)
      watch->Queue(change, handle);
    return 0;  // stays registered
  }

  libusb_context* context_ = nullptr;
  std::string error_;
  std::mutex watchesLock_;  // the watches, and the registration
  std::vector<HotplugWatch*> watches_;
  libusb_hotplug_callback_handle hotplug_ = 0;
  bool registered_ = false;
  bool hotplugRefused_ = false;
};

// Forget comes first: Notice queues under the same lock, so once it returns nothing writes to the
// descriptor about to be closed. The body stands here because it needs the complete SystemBus.
HotplugWatch::~HotplugWatch() {
  bus_.Forget(this);
  ::close(events_);
}

}  // namespace

std::unique_ptr<USBBus> MakeSystemBus() { return std::make_unique<SystemBus>(); }

}  // namespace trvusb
