// The two data channels: the printer's through CUPS (print data on the
// plug-in's own duplicate of standard output, reads from the back channel)
// and the simulated printer's (records, stalls or fails as its scenario
// says).
#include <dmfinfo/DMFCupsChannel.h>
#include "DMFObjects.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptors below this stay free for CUPS's back and side channel.
constexpr int kFirstOwnFd = 5;

// Brings a byte count into the table's 32-bit range: 3,000,000,000 becomes 2,147,483,647.
int32_t Count(long long n) { return static_cast<int32_t>(std::min<long long>(n, INT32_MAX)); }

// The flag belongs to the open file description, so the descriptor this one was duplicated from
// becomes non-blocking too.
void SetNonBlocking(int fd) {
  int const flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Opening and closing only switch a flag; the duplicate lives as long as the object, so a closed
// channel can be opened again.
class CupsDataChannel final : public DMFDataChannel {
 public:
  explicit CupsDataChannel(double timeout) : timeout_(timeout) {
    // Taken now: the driver closes descriptor 1 once it chose this channel.
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, kFirstOwnFd);
    if (fd_ != -1) SetNonBlocking(fd_);
  }
  ~CupsDataChannel() override {
    if (fd_ != -1) ::close(fd_);
  }
  // Fails when the duplicate could not be made in the constructor.
  bool Open() override { return open_ = fd_ != -1; }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  int32_t Write(const UInt8* bytes, std::size_t length) override {
    if (!open_) return -1;
    // Writes use the service's time-out, while reads get one with each call.
    long long const n = DMFTimedWrite(fd_, bytes, length, timeout_);
    return n < 0 ? -1 : Count(n);
  }
  int32_t Read(CFMutableDataRef data, std::size_t capacity, double timeout) override {
    if (!open_) return -1;
    // One call reads at most 64 KiB, so a huge `capacity` does not allocate a huge buffer. A
    // request for 100,000 bytes gives 65,536 at most and the caller asks again.
    std::vector<char> buffer(std::min<std::size_t>(capacity, 65536));
    ssize_t const n = DMFBackChannelRead(buffer.data(), buffer.size(), timeout);
    if (n > 0) CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(buffer.data()), n);
    return n < 0 ? -1 : Count(n);
  }

 private:
  double timeout_;
  int fd_ = -1;
  bool open_ = false;
};

// Counts what was written over the object's whole life, also across closing and opening, and
// measures the scenario's limits against that total.
class SimulatedDataChannel final : public DMFDataChannel {
 public:
  // `scenario` must not be null: `channel_` is bound to a part of it at once.
  explicit SimulatedDataChannel(std::shared_ptr<const DMFScenario> scenario)
      : scenario_(std::move(scenario)), channel_(scenario_->dataChannel) {}
  ~SimulatedDataChannel() override {
    if (fd_ != -1) ::close(fd_);
  }
  bool Open() override {
    if (channel_.refuseOpen) return false;
    // Without a record path nothing is stored, but writes still count.
    if (!channel_.record.empty() && fd_ == -1) {
      // Emptied once per channel; a channel opened again goes on appending.
      fd_ = ::open(channel_.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
      if (fd_ == -1) return false;
    }
    return open_ = true;
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  int32_t Write(const UInt8* bytes, std::size_t length) override {
    if (!open_) return -1;
    std::size_t take = length;
    // A limit below 0 is off. With failAfter 100 and 80 bytes written, a write of 50 takes 20 and
    // the next one returns -1.
    if (channel_.failAfter >= 0) {
      long long const room = std::max(0LL, channel_.failAfter - written_);
      if (room == 0) return -1;
      take = std::min<std::size_t>(take, static_cast<std::size_t>(room));
    }
    bool stalled = false;
    // With stallAfter 100 and 80 bytes written, a write of 50 takes 20, waits and returns 20;
    // later ones wait and return 0. The failure limit is tested first and wins when both are
    // reached.
    if (channel_.stallAfter >= 0) {
      long long const room = std::max(0LL, channel_.stallAfter - written_);
      stalled = static_cast<long long>(take) > room;
      take = std::min<std::size_t>(take, static_cast<std::size_t>(room));
    }
    long long n = static_cast<long long>(take);
    if (fd_ != -1 && take > 0) n = DMFTimedWrite(fd_, bytes, take, channel_.writeTimeout);
    if (n < 0) return -1;
    // Adds what the record file took, which may be less than `take`.
    written_ += n;
    // A stalled printer takes nothing more; the write waits out its time-out.
    if (stalled) std::this_thread::sleep_for(std::chrono::duration<double>(channel_.writeTimeout));
    return Count(n);
  }
  int32_t Read(CFMutableDataRef data, std::size_t capacity, double) override {
    if (!open_) return -1;
    // `readOffset_` never passes the data's size, so the subtraction cannot wrap. Once all is
    // read, further reads give 0 at once, whatever the time-out.
    std::size_t const n = std::min(capacity, channel_.readData.size() - readOffset_);
    CFDataAppendBytes(data, channel_.readData.data() + readOffset_, static_cast<CFIndex>(n));
    readOffset_ += n;
    return Count(static_cast<long long>(n));
  }

 private:
  // Must stay declared before `channel_`, which is initialised from it and refers into the
  // scenario it keeps alive.
  std::shared_ptr<const DMFScenario> scenario_;
  const DMFScenario::DataChannel& channel_;
  int fd_ = -1;
  bool open_ = false;
  long long written_ = 0;
  std::size_t readOffset_ = 0;
};

}  // namespace

std::unique_ptr<DMFDataChannel> DMFCreateDataChannel(const DMFServiceInfo& service) {
  // No scenario means the real printer; a scenario may also say that there is no channel engine,
  // which gives null.
  if (service.scenario == nullptr) return std::make_unique<CupsDataChannel>(service.timeout);
  if (!service.scenario->dataChannel.engine) return nullptr;
  return std::make_unique<SimulatedDataChannel>(service.scenario);
}
