// The status engine through CUPS: the serial number comes from the device ID
// the backend gives over the side channel. A thread plays the backend's end
// of a side channel placed on descriptor 4 (with a pipe on 3), as cupsd sets
// them up for a filter, and answers requests in CUPS's message format.
#include <dmfinfo/DMFCupsChannel.h>
#include "DMFDeviceIDField.h"
#include "DMFObjects.h"

#include <cups/sidechannel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The backend's side of the side channel. GET_DEVICE_ID answers the next
// entry of `deviceIDs` (nothing: CUPS_SC_STATUS_NO_RESPONSE; after the last
// it repeats the last); GET_STATE answers online.
class FakeBackend {
 public:
  explicit FakeBackend(std::vector<std::optional<std::string>> deviceIDs) : deviceIDs_(std::move(deviceIDs)) {
    saved3_ = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
    saved4_ = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
    int side[2], back[2];
    if (::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0, side) != 0 || ::pipe2(back, O_CLOEXEC) != 0) return;
    // Out of the way of 3 and 4 before they are placed there.
    for (int* fd : {&side[0], &side[1], &back[0], &back[1]}) {
      const int moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, 10);
      ::close(*fd);
      *fd = moved;
    }
    backend_ = side[1];
    backWrite_ = back[1];
    ::dup2(back[0], 3);
    ::dup2(side[0], CUPS_SC_FD);
    ::close(back[0]);
    ::close(side[0]);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeBackend() {
    // The driver's end goes: the backend reads the end and stops.
    for (auto [saved, fd] : {std::pair{saved3_, 3}, std::pair{saved4_, CUPS_SC_FD}}) {
      if (saved != -1) {
        ::dup2(saved, fd);
        ::close(saved);
      } else {
        ::close(fd);
      }
    }
    if (thread_.joinable()) thread_.join();
    ::close(backend_);
    ::close(backWrite_);
  }
  bool Started() const { return thread_.joinable(); }
  // The backend goes away (it died, or CUPS ended it).
  void Die() {
    ::shutdown(backend_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(backend_);
    backend_ = -1;
  }
  int DeviceIDRequests() const { return deviceIDRequests_; }

 private:
  void Serve() {
    unsigned char request[4 + 65536];
    for (;;) {
      const ssize_t n = ::read(backend_, request, sizeof request);
      if (n < 4) return;
      const auto command = static_cast<cups_sc_command_t>(request[0]);
      std::string data;
      auto status = CUPS_SC_STATUS_OK;
      if (command == CUPS_SC_CMD_GET_DEVICE_ID) {
        std::size_t const index = static_cast<std::size_t>(deviceIDRequests_++);
        const auto& id = deviceIDs_.empty() ? std::nullopt : deviceIDs_[std::min(index, deviceIDs_.size() - 1)];
        if (id)
          data = *id;
        else
          status = CUPS_SC_STATUS_NO_RESPONSE;
      } else if (command == CUPS_SC_CMD_GET_STATE) {
        data = std::string(1, static_cast<char>(CUPS_SC_STATE_ONLINE));
      } else {
        status = CUPS_SC_STATUS_NOT_IMPLEMENTED;
      }
      std::string answer = {static_cast<char>(command), static_cast<char>(status), static_cast<char>(data.size() >> 8),
                            static_cast<char>(data.size() & 0xff)};
      answer += data;
      if (::write(backend_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
    }
  }

  const std::vector<std::optional<std::string>> deviceIDs_;
  std::atomic<int> deviceIDRequests_{0};
  int saved3_ = -1;
  int saved4_ = -1;
  int backend_ = -1;
  int backWrite_ = -1;
  std::thread thread_;
};

std::optional<std::string> SerialNumber(const DMFStatusEngine& engine) {
  TRVCFOwner<CFTypeRef> value(engine.CopyValue(CFSTR("device-serial-number")));
  if (value.get() == nullptr) return std::nullopt;
  if (CFGetTypeID(value) != CFStringGetTypeID()) return "(not a string)";
  char text[256] = {};
  CFStringGetCString(static_cast<CFStringRef>(value.get()), text, sizeof text, kCFStringEncodingUTF8);
  return std::string(text);
}

TEST(DMFCupsStatus, TheSerialNumberIsReadOnceFromTheDeviceID) {
  struct Case {
    const char* deviceID;
    std::optional<std::string> serial;
  } const cases[] = {
      {"MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SERN:Drell0042;", "Drell0042"},
      {"MFG:Varnholt;SN: Vosk7 ;MDL:Quenby", "Vosk7 "},  // blanks after the colon skipped, trailing kept
      {"SN:Drell1;SERN:Drellmar2;", "Drellmar2"},        // the long key first
      {"mfg:Varnholt;sern:Drell3", "Drell3"},            // any case, the last field without ";"
      {"MFG:Varnholt;MDL:Quenby;CMD:PCL;", std::nullopt},
      {"MFG:Varnholt;SN:;MDL:Quenby;", std::nullopt},  // an empty serial number is none
      {"MFG:Varnholt;SN:   ", std::nullopt},
  };
  for (const Case& c : cases) {
    FakeBackend backend({std::string(c.deviceID)});
    ASSERT_TRUE(backend.Started());
    auto engine = DMFCreateStatusEngine(nullptr, 1.0);
    EXPECT_EQ(SerialNumber(*engine), std::nullopt) << "not asked before the first update";
    for (int update = 0; update < 4; ++update) {
      engine->Update();
      EXPECT_EQ(SerialNumber(*engine), c.serial) << c.deviceID;
    }
    EXPECT_EQ(backend.DeviceIDRequests(), 1) << c.deviceID;
    TRVCFOwner<CFTypeRef> state(engine->CopyValue(CFSTR("printer-state")));
    EXPECT_TRUE(state.get() != nullptr && CFEqual(state, CFSTR("kIdleState"))) << c.deviceID;
  }
}

TEST(DMFCupsStatus, ABackendWithoutADeviceIDIsAskedAFewTimesOnly) {
  {
    // No answer at first: the next update asks again and finds the serial.
    FakeBackend backend({std::nullopt, std::string("MFG:Varnholt;SN:Drellmar9;")});
    ASSERT_TRUE(backend.Started());
    auto engine = DMFCreateStatusEngine(nullptr, 1.0);
    engine->Update();
    EXPECT_EQ(SerialNumber(*engine), std::nullopt);
    engine->Update();
    engine->Update();
    EXPECT_EQ(SerialNumber(*engine), "Drellmar9");
    EXPECT_EQ(backend.DeviceIDRequests(), 2);
  }
  {
    // Never an answer: three asks, then the updates ask for the state only.
    FakeBackend backend({std::nullopt});
    ASSERT_TRUE(backend.Started());
    auto engine = DMFCreateStatusEngine(nullptr, 1.0);
    for (int update = 0; update < 6; ++update)
      engine->Update();
    EXPECT_EQ(SerialNumber(*engine), std::nullopt);
    EXPECT_EQ(backend.DeviceIDRequests(), 3);
    TRVCFOwner<CFTypeRef> state(engine->CopyValue(CFSTR("printer-state")));
    EXPECT_NE(state.get(), nullptr);
  }
}

// A backend that is gone fails the request; the process lives on (a write
// to a socket whose peer is gone raises SIGPIPE unless told not to).
TEST(DMFCupsStatus, ABackendThatIsGoneFailsTheRequestOnly) {
  FakeBackend backend({std::string("MFG:Varnholt;SN:Drell5;")});
  ASSERT_TRUE(backend.Started());
  backend.Die();
  struct sigaction old {};
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &fallback, &old);
  char state = 0;
  int length = 1;
  EXPECT_NE(DMFSideChannelRequest(CUPS_SC_CMD_GET_STATE, &state, &length, 1.0), CUPS_SC_STATUS_OK);
  auto engine = DMFCreateStatusEngine(nullptr, 1.0);
  engine->Update();
  EXPECT_EQ(SerialNumber(*engine), std::nullopt);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_NE(sigismember(&pending, SIGPIPE), 1);
  ::sigaction(SIGPIPE, &old, nullptr);
}

// The field reader alone, where the side channel cannot reach: keys found
// inside other text, and the first key winning even when it comes later.
TEST(DMFCupsStatus, DeviceIDFieldsAsTheSystemReadsThem) {
  EXPECT_EQ(DMFDeviceIDField("MFG:A;MDL:B;", "MDL:", "MODEL:"), "B");
  EXPECT_EQ(DMFDeviceIDField("MODEL:B;MDL:C;", "MDL:", "MODEL:"), "C");
  EXPECT_EQ(DMFDeviceIDField("MFG:A;", "MDL:", "MODEL:"), std::nullopt);
  EXPECT_EQ(DMFDeviceIDField("mfg: acme ;", "MFG:", "MANUFACTURER:"), "acme ");
  EXPECT_EQ(DMFDeviceIDField("MFG:;", "MFG:", "MANUFACTURER:"), "");
  EXPECT_EQ(DMFDeviceIDField("", "SERN:", "SN:"), std::nullopt);
  EXPECT_EQ(DMFDeviceIDField("MFG:A;SN:\xc3\xa9t\xc3\xa9;", "SERN:", "SN:"), "\xc3\xa9t\xc3\xa9");
}

}  // namespace
