// A private system bus for the tests: a dbus-daemon of its own (its
// config and socket in a temporary folder, ended with the object, and with
// the test process should that die first), and a stand-in logind on it
// that answers Inhibit with one end of a pipe and sends PrepareForSleep
// when told.
#ifndef TRV_DOT4D_TESTS_FAKESYSTEMBUS_H
#define TRV_DOT4D_TESTS_FAKESYSTEMBUS_H

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dot4 {

class FakeSystemBus {
 public:
  FakeSystemBus() {
    char dir[] = "/tmp/dot4-bus-XXXXXX";
    if (!mkdtemp(dir)) return;
    folder_ = dir;
    const std::string config = folder_ + "/bus.conf", socket = folder_ + "/system_bus_socket";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><listen>unix:path="
                          << socket
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/></policy></busconfig>\n";
    const pid_t parent = getpid();
    daemon_ = fork();
    if (daemon_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      const int null = open("/dev/null", O_WRONLY);  // its complaints about limits it may not raise
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--nofork", "--nopidfile", "--nosyslog",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    struct stat info;
    for (int i = 0; i < 500 && stat(socket.c_str(), &info) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stat(socket.c_str(), &info) != 0) return;
    // The socket's file comes with the daemon's bind, a moment before it
    // listens and answers: the bus is there once a client gets registered.
    address_ = "unix:path=" + socket;
    for (int i = 0; i < 500; ++i) {
      if (DBusConnection* probe = Connect()) {
        dbus_connection_close(probe);
        dbus_connection_unref(probe);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    address_.clear();
  }
  ~FakeSystemBus() {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
    if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
  }
  FakeSystemBus(const FakeSystemBus&) = delete;
  FakeSystemBus& operator=(const FakeSystemBus&) = delete;

  const std::string& Address() const { return address_; }  // empty when the bus did not start

  // A connection of its own to the bus, registered; null on failure.
  DBusConnection* Connect() const {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address_.c_str(), &error);
    dbus_error_free(&error);
    if (!c) return nullptr;
    if (!dbus_bus_register(c, nullptr)) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
      return nullptr;
    }
    return c;
  }

 private:
  std::string folder_, address_;
  pid_t daemon_ = -1;
};

class StandInLogind {
 public:
  explicit StandInLogind(const FakeSystemBus& bus) : bus_(bus.Connect()) {
    if (!bus_) return;
    DBusError error;
    dbus_error_init(&error);
    owned_ = dbus_bus_request_name(bus_, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
             DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    dbus_error_free(&error);
    dbus_connection_add_filter(bus_, Filter, this, nullptr);
    thread_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(bus_, 20)) {
      }
    });
  }
  ~StandInLogind() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) {
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
    }
    for (int fd : inhibitors_)
      close(fd);
  }
  bool Ready() const { return bus_ && owned_; }

  // Broadcast as logind sends it.
  void PrepareForSleep(bool sleeping) { Send(bus_, nullptr, sleeping); }
  // The same signal sent to one connection only, from another one.
  static void SendTo(DBusConnection* from, const std::string& destination, bool sleeping) {
    Send(from, destination.c_str(), sleeping);
  }

  struct Call {
    std::string sender, what, who, why, mode;
  };
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  // Whether the inhibitor of call `index` is still held: its pipe's other end is open.
  bool Held(std::size_t index) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (index >= inhibitors_.size()) return false;
    pollfd p{inhibitors_[index], POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }

 private:
  static void Send(DBusConnection* c, const char* destination, bool sleeping) {
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    dbus_bool_t value = sleeping;
    dbus_message_append_args(signal, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
    if (destination) dbus_message_set_destination(signal, destination);
    dbus_connection_send(c, signal, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(signal);
  }

  static DBusHandlerResult Filter(DBusConnection* c, DBusMessage* message, void* self) {
    auto* logind = static_cast<StandInLogind*>(self);
    if (!dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit")) {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    const char *what = "", *who = "", *why = "", *mode = "";
    dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                          DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
    int ends[2];
    if (pipe(ends) != 0) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessage* reply = dbus_message_new_method_return(message);
    dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[1], DBUS_TYPE_INVALID);  // a copy travels
    close(ends[1]);
    {
      std::lock_guard<std::mutex> hold(logind->mutex_);
      logind->calls_.push_back({dbus_message_get_sender(message), what, who, why, mode});
      logind->inhibitors_.push_back(ends[0]);
    }
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* bus_;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<int> inhibitors_;  // read ends
};

}  // namespace dot4

#endif
