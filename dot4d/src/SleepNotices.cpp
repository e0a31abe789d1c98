/*
 * Listens for logind's sleep signal on a private bus connection and turns it into calls of two
 * hooks. Start connects, subscribes, takes the first inhibitor and only then starts the thread,
 * which from there on is the one that uses the connection. Run feeds messages to Handle, which
 * leads to WillSleep or PoweredOn, so both hooks are called on that thread. Destroying the state
 * stops and joins the thread before anything it uses is closed.
 */
#include "SleepNotices.h"

#include "SystemLog.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace dot4 {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSleepRule =
    "type='signal',sender='org.freedesktop.login1',path='/org/freedesktop/login1',"
    "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
constexpr const char* kStandardSystemBus = "unix:path=/var/run/dbus/system_bus_socket";
constexpr int kCallTimeoutMs = 5000;

// Pairs the init and free that libdbus asks of each DBusError, so early returns need no cleanup.
// Text is empty when no error was set.
struct ErrorText {
  DBusError error;
  ErrorText() { dbus_error_init(&error); }
  ~ErrorText() { dbus_error_free(&error); }
  std::string Text() const { return dbus_error_is_set(&error) ? std::string(error.message) : std::string(); }
};

}  // namespace

// Holds everything the thread touches. Start also relies on the destructor when it gives up
// halfway, so each member starts with a value that means "not held".
struct Dot4SleepNotices::State {
  DBusConnection* bus = nullptr;
  Notify notify = nullptr;
  Settled settled = nullptr;
  int wake = -1;  // eventfd: the thread's stop
  int inhibitor = -1;
  std::atomic<bool> stop{false};
  std::thread thread;

  ~State() {
    if (thread.joinable()) {
      // The flag alone would not end a poll that has no timeout; the write to the eventfd wakes
      // it, and the loop then sees the flag.
      stop = true;
      const std::uint64_t one = 1;
      ssize_t written = ::write(wake, &one, sizeof one);
      (void)written;
      thread.join();
    }
    Release();
    if (bus) {
      // libdbus wants a private connection closed explicitly before its last reference is dropped.
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
    }
    if (wake >= 0) ::close(wake);
  }

  // Inhibit("sleep", who, why, "delay"): the descriptor logind answers is
  // the inhibitor, held until it is closed.
  bool Take() {
    // A second "powered on" without a sleep between keeps the inhibitor already held instead of
    // leaking its descriptor.
    if (inhibitor >= 0) return true;
    DBusMessage* call = dbus_message_new_method_call(kLogind, kManagerPath, kManager, "Inhibit");
    if (!call) return false;
    const char* what = "sleep";
    const char* who = "trvdot4d";
    const char* why = "Printer transfers settle before sleep";
    const char* mode = "delay";
    ErrorText error;
    DBusMessage* reply = nullptr;
    if (dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                                 DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID)) {
      reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, &error.error);
    }
    dbus_message_unref(call);
    int fd = -1;
    // libdbus hands out a duplicate of the descriptor, so it outlives the reply released next and
    // is ours to close.
    if (reply && !dbus_message_get_args(reply, &error.error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) fd = -1;
    if (reply) dbus_message_unref(reply);
    if (fd < 0) {
      Dot4NoticeLog("no sleep inhibitor from logind (" + error.Text() + "): sleep is not delayed for transfers");
      return false;
    }
    inhibitor = fd;
    return true;
  }
  void Release() {
    if (inhibitor >= 0) ::close(inhibitor);
    inhibitor = -1;
  }

  // Going to sleep: the transport holds its traffic; once the write in
  // flight has ended (or the limit has passed) the inhibitor goes.
  void WillSleep() {
    // The hook comes first so that no new write starts while the wait below watches for the
    // current one to end.
    notify(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleLimitMs);
    // Checking `stop` keeps the destructor's join from waiting out the whole limit.
    while (!stop && !settled() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Release();
  }
  void PoweredOn() {
    notify(0);
    Take();
  }

  // Only the broadcast that the bus routed by the match rule counts: a
  // signal sent to this connection alone may come from anyone.
  void Handle(DBusMessage* message) {
    if (!dbus_message_is_signal(message, kManager, "PrepareForSleep")) return;
    if (dbus_message_get_destination(message) != nullptr) return;
    // libdbus writes a 32-bit dbus_bool_t here; a one-byte bool would be overrun.
    dbus_bool_t sleeping = false;
    ErrorText error;
    if (!dbus_message_get_args(message, &error.error, DBUS_TYPE_BOOLEAN, &sleeping, DBUS_TYPE_INVALID)) return;
    if (sleeping) {
      WillSleep();
    } else {
      PoweredOn();
    }
  }

  void Run() {
    int fd = -1;
    dbus_connection_get_unix_fd(bus, &fd);
    while (!stop) {
      // Reads without blocking, then empties the queue before polling: a message already taken in
      // by libdbus no longer makes the descriptor readable, and would wait until the next traffic.
      dbus_connection_read_write(bus, 0);
      while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        Handle(message);
        dbus_message_unref(message);
      }
      if (!dbus_connection_get_is_connected(bus)) {
        Dot4NoticeLog("the system bus has gone: no more sleep or wake notices");
        return;
      }
      // Waits without limit for bus traffic or the stop. The eventfd is never read, so it stays
      // readable once written.
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    }
  }
};

Dot4SleepNotices::Dot4SleepNotices(std::unique_ptr<State> state) : state_(std::move(state)) {}
Dot4SleepNotices::~Dot4SleepNotices() = default;

std::unique_ptr<Dot4SleepNotices> Dot4SleepNotices::Start(Notify notify, Settled settled) {
  if (!notify || !settled) return nullptr;
  auto state = std::make_unique<State>();
  state->notify = notify;
  state->settled = settled;
  // The address is read at each start (libdbus would keep the first it read).
  ErrorText error;
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!address || !*address) address = kStandardSystemBus;
  state->bus = dbus_connection_open_private(address, &error.error);
  // A lost bus must not end the process; Run logs it and leaves the loop.
  if (state->bus) dbus_connection_set_exit_on_disconnect(state->bus, false);
  if (!state->bus || !dbus_bus_register(state->bus, &error.error)) {
    Dot4NoticeLog("no sleep or wake notices: no system bus (" + error.Text() + ")");
    return nullptr;
  }
  if (!dbus_bus_name_has_owner(state->bus, kLogind, &error.error)) {
    Dot4NoticeLog("no sleep or wake notices: logind is not on the system bus");
    return nullptr;
  }
  // Given an error to fill in, the call waits for the bus's answer, so a refused rule shows in the
  // check below.
  dbus_bus_add_match(state->bus, kSleepRule, &error.error);
  state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (dbus_error_is_set(&error.error) || state->wake < 0) {
    Dot4NoticeLog("no sleep or wake notices: " +
                  (error.Text().empty() ? std::string("no event descriptor") : error.Text()));
    return nullptr;
  }
  // A failure here is not fatal: notices still arrive, only sleep is not delayed. Taking it before
  // the thread starts keeps `inhibitor` in use by one thread at a time.
  state->Take();
  // The State stays at the same address when its unique_ptr is moved, so the thread can keep this
  // pointer.
  State* running = state.get();
  try {
    state->thread = std::thread([running] { running->Run(); });
  } catch (const std::system_error&) {
    Dot4NoticeLog("no sleep or wake notices: no thread for them");
    return nullptr;
  }
  return std::unique_ptr<Dot4SleepNotices>(new Dot4SleepNotices(std::move(state)));
}

}  // namespace dot4
