// The simulated bus. A device is attached while its "PresentWhile" file
// exists (always, without one) and until its read script unplugs it. Bulk
// reads follow the script: data items are handed out (split when the
// reader asks for less), a stall or a time-out answers once, and a read
// with nothing left waits out its time-out (at most kIdleLimitMs when it
// has none, so that nothing waits for ever). Its watches announce
// arrivals and removals as they happen: a "PresentWhile" file made or
// removed (inotify on its folder), a scripted unplug.
#include "SimulatedBus.h"

#include "DeviceChanges.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace trvusb {
namespace {

constexpr unsigned kIdleLimitMs = 5000;
// A waiting read looks again at closing, presence and the script after each step, so this bounds
// how late it notices a change.
constexpr unsigned kStepMs = 5;

// The eventfds of the bus's watches: a scripted unplug wakes them all.
struct SimWatchers {
  // Held during the writes too: a watch takes its descriptor off the list under this lock before
  // closing it, so Wake never writes to a closed one.
  std::mutex mutex;
  std::vector<int> descriptors;
  void Wake() {
    std::lock_guard<std::mutex> hold(mutex);
    const std::uint64_t one = 1;
    for (int fd : descriptors) {
      ssize_t written = ::write(fd, &one, sizeof one);
      (void)written;
    }
  }
};

// What the scenario and the calls so far say about one device. The bus, the device handle and its
// claimed interfaces share it, so it lives until the last of them is gone. The mutex guards the
// fields that change; spec and index stay as the bus set them, which is why some getters read them
// without the lock.
struct SimState {
  SimulatedDevice spec;
  std::shared_ptr<SimWatchers> watchers;
  std::size_t index = 0;
  std::mutex mutex;
  // One script position for the whole device: reads on different endpoints or interfaces take
  // items from the same list.
  std::size_t nextRead = 0;
  std::size_t offset = 0;  // bytes of the current data item already handed out
  // Once it has passed the last entry of the write script, writes are taken in full.
  std::size_t nextWrite = 0;
  std::size_t nextDeviceID = 0;
  // Never reset, so an unplugged device stays away even while its file exists.
  bool unplugged = false;
  // Indexed by interface number. It is kept here and not in the interface object, so a selected
  // setting outlasts the claim.
  std::uint8_t alternate[256] = {};
  bool claimed[256] = {};

  // Call it with the mutex held. The file is looked up afresh each time, and a stat that fails for
  // whatever reason counts as absent.
  bool Present() {
    if (unplugged) return false;
    if (spec.presentWhile.empty()) return true;
    struct stat st;
    return ::stat(spec.presentWhile.c_str(), &st) == 0;
  }
};

// A claimed interface. The synchronous calls do the work under the device's lock; StartBulk wraps
// them in one thread per endpoint and hands the results to HandleEvents.
class SimInterface final : public USBInterface {
 public:
  SimInterface(std::shared_ptr<SimState> state, std::uint8_t number)
      : state_(std::move(state)), number_(number), events_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SimInterface() override {
    // Order matters: the flag makes waiting reads leave at their next step, and the threads are
    // joined before the descriptor they write to is closed. The state's lock is taken only
    // afterwards, since a worker may need it to finish. Transfers that end after the flag is set,
    // or still wait in the queue, never reach their callback.
    closing_ = true;
    for (auto& [endpoint, worker] : workers_) {
      if (worker.joinable()) worker.join();
    }
    if (events_ >= 0) ::close(events_);
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->claimed[number_] = false;
  }

  // Each transfer runs the synchronous one on a thread of its own; its end
  // waits in a queue that the event descriptor announces.
  Result StartBulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, TransferDone done,
                   void* context) override {
    // Bit 7 of an endpoint address is its direction: 0x81 is an IN endpoint, 0x02 an OUT one.
    const bool in = (endpoint & 0x80) != 0;
    if (events_ < 0 || !done || !HasEndpoint(endpoint, in)) return Result::invalid;
    {
      std::lock_guard<std::mutex> hold(state_->mutex);
      if (!state_->Present()) return Result::noDevice;
    }
    // Inserting into a map does not move its other entries, so the reference holds. Only StartBulk
    // and the destructor touch the map, not the workers.
    std::thread& worker = workers_[endpoint];
    if (worker.joinable()) worker.join();  // its transfer has ended: only one per endpoint is in flight
    // The thread keeps the bare data pointer, so the buffer must live until done is called or the
    // interface is destroyed. The time-out of 0 makes a read with no script left end after
    // kIdleLimitMs.
    worker = std::thread([this, endpoint, data, length, done, context, in] {
      std::size_t transferred = 0;
      Result result =
          in ? BulkRead(endpoint, data, length, 0, transferred) : BulkWrite(endpoint, data, length, 0, transferred);
      if (closing_) return;
      {
        // Queued before the event is written, so whoever is woken finds the entry.
        std::lock_guard<std::mutex> hold(finishedMutex_);
        finished_.push_back({done, context, result, transferred});
      }
      const std::uint64_t one = 1;
      ssize_t written = ::write(events_, &one, sizeof one);
      (void)written;
    });
    return Result::ok;
  }
  std::vector<int> EventDescriptors() override { return {events_}; }
  void HandleEvents() override {
    std::uint64_t count = 0;
    // The counter is cleared before the queue is taken. A transfer ending in between raises it
    // again and costs at most an empty call; the other way round its announcement could be wiped
    // out.
    ssize_t read = ::read(events_, &count, sizeof count);
    (void)read;
    // The callbacks run after the lock is dropped, so workers can go on queueing and a callback
    // may start the next transfer.
    std::vector<Finished> ready;
    {
      std::lock_guard<std::mutex> hold(finishedMutex_);
      ready.swap(finished_);
    }
    for (const Finished& f : ready)
      f.done(f.context, f.result, f.transferred);
  }

  Result CurrentAlternate(std::uint8_t& alternate) override {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) return Result::noDevice;
    alternate = state_->alternate[number_];
    return Result::ok;
  }

  Result SelectAlternate(std::uint8_t alternate) override {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) return Result::noDevice;
    // Only a pair of number and setting that the scenario lists is accepted. The choice decides
    // which endpoints HasEndpoint finds from then on.
    for (const InterfaceSetting& s : state_->spec.interfaces) {
      if (s.number == number_ && s.alternate == alternate) {
        state_->alternate[number_] = alternate;
        return Result::ok;
      }
    }
    return Result::invalid;
  }

  Result BulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                  std::size_t& transferred) override {
    transferred = 0;
    if (!HasEndpoint(endpoint, true)) return Result::invalid;
    // Counts the sleep asked for, not the clock, so the real wait can be a little longer. With a
    // time-out of 12 ms the steps are 5, 5 and 2.
    unsigned waited = 0;
    unsigned limit = timeoutMs == 0 ? kIdleLimitMs : timeoutMs;
    bool timingOut = false;  // a scripted time-out: nothing comes this time
    for (;;) {
      if (closing_) return Result::io;
      {
        // Released before the sleep below, so that other calls on the device can proceed while
        // this one waits.
        std::lock_guard<std::mutex> hold(state_->mutex);
        SimState& s = *state_;
        if (!s.Present()) return Result::noDevice;
        if (!timingOut && s.nextRead < s.spec.reads.size()) {
          SimulatedRead& item = s.spec.reads[s.nextRead];
          switch (item.kind) {
            case SimulatedRead::Kind::data: {
              // An item of 10 bytes read 4 at a time gives 4, 4 and 2, and the script moves on
              // with the third read. An empty item gives one successful read of 0 bytes.
              std::size_t n = std::min(length, item.bytes.size() - s.offset);
              if (n > 0) std::memcpy(data, item.bytes.data() + s.offset, n);
              s.offset += n;
              if (s.offset >= item.bytes.size()) {
                ++s.nextRead;
                s.offset = 0;
              }
              transferred = n;
              return Result::ok;
            }
            case SimulatedRead::Kind::stall:
              ++s.nextRead;
              return Result::stall;
            case SimulatedRead::Kind::timeout:
              // The item is used up now, while timingOut keeps this call away from the items after
              // it: they belong to the next read.
              ++s.nextRead;
              timingOut = true;
              break;  // waits out the time-out below
            case SimulatedRead::Kind::unplug:
              ++s.nextRead;
              s.unplugged = true;
              // Takes the watchers' lock while the state's is held. Code holding the watchers'
              // lock must therefore not take a state's lock.
              if (s.watchers) s.watchers->Wake();
              return Result::noDevice;
          }
        }
      }
      // Tested after the script, so even the shortest time-out gets one try at it.
      if (waited >= limit) return Result::timeout;
      unsigned step = std::min(kStepMs, limit - waited);
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
      waited += step;
    }
  }

  // Answers at once, so the time-out plays no part. The lock is held through the recording, which
  // keeps the bytes of simultaneous writes to one device from mixing.
  Result BulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                   std::size_t& transferred) override {
    transferred = 0;
    if (!HasEndpoint(endpoint, false)) return Result::invalid;
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) return Result::noDevice;
    // Comes before the script, which therefore does not advance while the device stalls its
    // writes.
    if (state_->spec.writeStall) return Result::stall;
    if (state_->nextWrite < state_->spec.writes.size()) {
      const SimulatedWrite& item = state_->spec.writes[state_->nextWrite++];
      if (item.kind == SimulatedWrite::Kind::stall) return Result::stall;
      // With 100 bytes offered and an accept of 64, 64 are recorded and reported. An accept of 0
      // is a successful write of nothing.
      length = std::min(length, item.accept);  // a short write: the rest is not taken
    }
    if (!state_->spec.writeRecord.empty()) {
      // Opened anew for each write and appended to, so the record grows over successive writes and
      // keeps what it held before.
      int fd = ::open(state_->spec.writeRecord.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd < 0) return Result::io;
      std::size_t done = 0;
      while (done < length) {
        ssize_t n = ::write(fd, data + done, length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
      if (done < length) return Result::io;
    }
    transferred = length;
    return Result::ok;
  }

  // A scripted stall uses up its item and leaves no halt behind, so there is nothing to undo and
  // only presence is checked.
  Result ClearStall(std::uint8_t endpoint) override { return Checked(endpoint); }
  Result Abort(std::uint8_t endpoint) override { return Checked(endpoint); }

 private:
  Result Checked(std::uint8_t endpoint) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) return Result::noDevice;
    return Result::ok;
  }

  // Looks only in the setting now selected for this interface. It takes the state's lock itself,
  // and the mutex is not recursive, so callers must call it before they lock.
  bool HasEndpoint(std::uint8_t endpoint, bool in) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    for (const InterfaceSetting& s : state_->spec.interfaces) {
      if (s.number != number_ || s.alternate != state_->alternate[number_]) continue;
      for (const Endpoint& e : s.endpoints) {
        if (e.address == endpoint && e.IsIn() == in) return true;
      }
    }
    return false;
  }

  struct Finished {
    TransferDone done;
    void* context;
    Result result;
    std::size_t transferred;
  };

  std::shared_ptr<SimState> state_;
  std::uint8_t number_;
  int events_;
  // Atomic because the destroying thread sets it while workers read it without a lock.
  std::atomic<bool> closing_{false};
  // Keyed by the full address, so 0x81 and 0x01 have separate threads. An ended thread stays here
  // until the next transfer or the destructor joins it.
  std::map<std::uint8_t, std::thread> workers_;
  std::mutex finishedMutex_;
  std::vector<Finished> finished_;
};

class SimDevice final : public USBDeviceHandle {
 public:
  explicit SimDevice(std::shared_ptr<SimState> state) : state_(std::move(state)) {}

  const DeviceDescriptor& Descriptor() const override { return state_->spec.descriptor; }
  std::uint32_t LocationID() const override { return state_->spec.location; }
  // Built from the position in the scenario, so a device that goes and comes back keeps its
  // identity, and two devices with equal descriptors are still told apart.
  std::string Identity() const override { return "sim:" + std::to_string(state_->index); }
  std::uint8_t ConfigurationValue() const override { return state_->spec.configurationValue; }
  std::vector<InterfaceSetting> Interfaces() const override { return state_->spec.interfaces; }

  // Answers two requests, string descriptors and the device ID; anything else stalls. A reply
  // longer than the room given is cut and still counts as success.
  Result ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                   std::uint8_t* data, std::uint16_t length, unsigned timeoutMs, std::size_t& transferred) override {
    transferred = 0;
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) return Result::noDevice;
    const std::vector<std::uint8_t>* reply = nullptr;
    // The high byte of value is the descriptor type and the low byte its index: 0x0302 asks for
    // string 2.
    if (requestType == 0x80 && request == 6 && (value >> 8) == 3) {  // GET_DESCRIPTOR, string
      auto found = state_->spec.strings.find(static_cast<std::uint8_t>(value & 0xFF));
      if (found != state_->spec.strings.end()) reply = &found->second;
    } else if (requestType == 0xA1 && request == 0 && state_->spec.hasDeviceIDReply) {  // GET_DEVICE_ID
      bool known = false;
      for (const InterfaceSetting& s : state_->spec.interfaces) {
        // The high byte of index names the interface, so 0x0100 means interface 1. Only an
        // interface of class 7, the printer class, has a device ID.
        if (s.number == (index >> 8) && s.interfaceClass == 7) known = true;
      }
      if (known) reply = DeviceIDReply(length);
    }
    if (!reply) return Result::stall;
    std::size_t n = std::min<std::size_t>(length, reply->size());
    if (n > 0) std::memcpy(data, reply->data(), n);
    transferred = n;
    return Result::ok;
  }

  // The reply of a GET_DEVICE_ID request with room for `length` bytes (the
  // state's lock held). A list moves on only when the request took the
  // whole reply: a request for its beginning is asked again.
  const std::vector<std::uint8_t>* DeviceIDReply(std::uint16_t length) {
    SimState& s = *state_;
    const auto& list = s.spec.deviceIDReplies;
    if (list.empty()) return &s.spec.deviceIDReply;
    const std::vector<std::uint8_t>* reply = &list[s.nextDeviceID];
    // With a reply of 60 bytes, a request for 2 leaves the position alone and one for 1024 moves
    // it on. The last reply of the list is repeated from then on.
    if (length >= reply->size() && s.nextDeviceID + 1 < list.size()) ++s.nextDeviceID;
    return reply;
  }

  // Sets result on each path. The returned interface shares the device's state, so it may outlive
  // this handle, and destroying it gives the claim back.
  std::unique_ptr<USBInterface> Claim(std::uint8_t interfaceNumber, Result& result) override {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->Present()) {
      result = Result::noDevice;
      return nullptr;
    }
    bool known = std::any_of(state_->spec.interfaces.begin(), state_->spec.interfaces.end(),
                             [&](const InterfaceSetting& s) { return s.number == interfaceNumber; });
    if (!known) {
      result = Result::notFound;
      return nullptr;
    }
    // The flag belongs to the device's state, so a second claim is refused whichever handle it
    // comes through.
    if (state_->claimed[interfaceNumber]) {
      result = Result::busy;
      return nullptr;
    }
    state_->claimed[interfaceNumber] = true;
    result = Result::ok;
    return std::make_unique<SimInterface>(state_, interfaceNumber);
  }

 private:
  std::shared_ptr<SimState> state_;
};

// Wakes on its eventfd (unplugs) and on inotify events of the folders of
// the "PresentWhile" files, then looks at the bus. A folder that cannot be
// watched (it does not exist yet) is looked at on a 20 ms timer instead.
class SimWatch final : public DeviceWatch {
 public:
  // Takes over the events descriptor, which the destructor closes. The devices present now are the
  // base for the first comparison and are not reported.
  SimWatch(USBBus& bus, std::shared_ptr<SimWatchers> watchers, int events, DeviceWatch::Callback callback,
           void* context)
      : bus_(bus),
        watchers_(std::move(watchers)),
        events_(events),
        callback_(callback),
        context_(context),
        attached_(bus.Devices()) {}
  ~SimWatch() override {
    {
      std::lock_guard<std::mutex> hold(watchers_->mutex);
      auto& list = watchers_->descriptors;
      // Taken off the list first: after the close, the number could be reused for an unrelated
      // file that Wake would then write to.
      list.erase(std::remove(list.begin(), list.end(), events_), list.end());
    }
    ::close(events_);
    if (files_ >= 0) ::close(files_);
  }

  bool WatchFolders(const std::vector<std::string>& folders) {
    if (folders.empty()) return true;
    files_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (files_ < 0) return false;
    for (const std::string& folder : folders) {
      // The folder is watched because the file itself may not exist yet. The move events cover
      // files renamed into or out of place.
      if (inotify_add_watch(files_, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        return false;
      }
    }
    return true;
  }
  void SetFallback(std::unique_ptr<DeviceWatch> polling) { polling_ = std::move(polling); }

  std::vector<int> EventDescriptors() override {
    std::vector<int> out{events_};
    if (files_ >= 0) out.push_back(files_);
    if (polling_) {
      for (int fd : polling_->EventDescriptors())
        out.push_back(fd);
    }
    return out;
  }
  void HandleEvents() override {
    std::uint64_t count = 0;
    ssize_t n = ::read(events_, &count, sizeof count);
    if (files_ >= 0) {
      alignas(inotify_event) char buffer[4096];
      // The events serve only as a wake-up and their content is dropped. Reading until the
      // descriptor is empty stops it from staying readable, and doing so before the look means
      // that a later change wakes the watch again.
      while ((n = ::read(files_, buffer, sizeof buffer)) > 0) {
      }
    }
    // Needed to clear the fallback's timer. Its own comparison ends in Ignore; the one below makes
    // the reports.
    if (polling_) polling_->HandleEvents();
    (void)n;
    attached_.Update(bus_.Devices(), callback_, context_);
  }
  bool Announced() const override { return !polling_; }

 private:
  // A plain reference: the bus must outlive its watches.
  USBBus& bus_;
  std::shared_ptr<SimWatchers> watchers_;
  int events_;
  int files_ = -1;
  DeviceWatch::Callback callback_;
  void* context_;
  AttachedDevices attached_;
  std::unique_ptr<DeviceWatch> polling_;  // looks at the bus; its own reports go nowhere
};

// Stands in for a callback because MakePollingWatch refuses a null one.
void Ignore(void*, DeviceWatch::Change, const std::shared_ptr<USBDeviceHandle>&) {}

class SimBus final : public USBBus {
 public:
  SimBus(SimulatedScenario scenario, std::string error)
      : error_(std::move(error)), watchers_(std::make_shared<SimWatchers>()) {
    for (std::size_t i = 0; i < scenario.devices.size(); ++i) {
      auto state = std::make_shared<SimState>();
      state->spec = std::move(scenario.devices[i]);
      state->watchers = watchers_;
      state->index = i;
      // Entry i of devices_ and of states_ belong to the same device, which Devices relies on. The
      // handles are made once, so successive looks return the same objects.
      devices_.push_back(std::make_shared<SimDevice>(state));
      states_.push_back(state);
    }
  }

  std::vector<std::shared_ptr<USBDeviceHandle>> Devices() override {
    std::vector<std::shared_ptr<USBDeviceHandle>> out;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      std::lock_guard<std::mutex> hold(states_[i]->mutex);
      if (states_[i]->Present()) out.push_back(devices_[i]);
    }
    return out;
  }

  std::unique_ptr<DeviceWatch> WatchDevices(DeviceWatch::Callback callback, void* context) override {
    if (!callback) return nullptr;
    int events = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (events < 0) return nullptr;
    // Built before the watchers' lock is taken, because its constructor calls Devices, which locks
    // the states. From here on the watch owns the descriptor.
    auto watch = std::make_unique<SimWatch>(*this, watchers_, events, callback, context);
    {
      std::lock_guard<std::mutex> hold(watchers_->mutex);
      watchers_->descriptors.push_back(events);
    }
    std::vector<std::string> folders;
    for (const auto& state : states_) {
      const std::string& file = state->spec.presentWhile;
      if (file.empty()) continue;
      const std::size_t slash = file.rfind('/');
      // For example, /tmp/a/dev gives /tmp/a, /dev1 gives / and a bare dev1 gives the current
      // folder.
      std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    // The timer is added to whatever could be watched, not put in its place: folders already
    // registered keep waking the watch.
    if (!watch->WatchFolders(folders)) watch->SetFallback(MakePollingWatch(*this, kFallbackPollMs, Ignore, nullptr));
    return watch;
  }
  const std::string& Error() const override { return error_; }

 private:
  static constexpr unsigned kFallbackPollMs = 20;
  std::string error_;
  std::shared_ptr<SimWatchers> watchers_;
  std::vector<std::shared_ptr<SimState>> states_;
  std::vector<std::shared_ptr<USBDeviceHandle>> devices_;
};

}  // namespace

std::unique_ptr<USBBus> MakeSimulatedBus(SimulatedScenario scenario, std::string error) {
  return std::make_unique<SimBus>(std::move(scenario), std::move(error));
}

}  // namespace trvusb
