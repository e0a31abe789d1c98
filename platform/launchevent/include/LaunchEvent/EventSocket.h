// The socket on which a running application takes launch events: named by
// its bundle identifier, in a folder only the user enters (mode 0700),
// "trv-launch" in the session's runtime folder ($XDG_RUNTIME_DIR, else
// /run/user/<uid> when it is the user's alone), else in the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache): never in a folder where another
// user could make it first.
// Only events from a process of the same user are taken.
#ifndef TRV_LAUNCHEVENT_EVENTSOCKET_H
#define TRV_LAUNCHEVENT_EVENTSOCKET_H

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "LaunchEvent/LaunchEvent.h"

namespace launchevent {

// Where dropped or refused events are reported; stderr when none is set.
using LogFunction = std::function<void(const std::string&)>;
void SetLog(LogFunction log);
void Log(const std::string& line);

// Letters, digits, ".", "-" and "_", at most 64, not starting with ".".
bool IsValidBundleIdentifier(std::string_view identifier);

// The user's folder of launch sockets, made when missing. Empty, with the
// reason logged, when it cannot be made or is not the user's alone.
std::string SocketFolder();
// The socket path of an application; empty for an invalid identifier or no
// folder.
std::string SocketPath(std::string_view bundleIdentifier);

class Listener;

// An event taken together with the connection it came on, on which one
// answer goes back to the sender. The connection closes with the request.
class Request {
 public:
  Request(Request&& other) noexcept;
  Request& operator=(Request&& other) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request();

  const Event& Taken() const { return event_; }
  // Sends the answer; false when the sender is gone or it was not taken
  // whole. One answer per request.
  bool Answer(const Event& answer);

 private:
  friend class Listener;
  Request(int fd, Event event) : fd_(fd), event_(std::move(event)) {}
  int fd_ = -1;
  Event event_;
};

class Listener {
 public:
  // Listens at the bundle's socket path (replacing a stale socket).
  static std::optional<Listener> ForBundle(std::string_view bundleIdentifier);
  // Listens at `path`, taking events only from processes of `allowedUser`.
  static std::optional<Listener> AtPath(const std::string& path, uid_t allowedUser);

  Listener(Listener&& other) noexcept;
  Listener& operator=(Listener&& other) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  // Readable while a sender waits.
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Takes the next event, waiting up to `timeoutMs` for a sender (0: only
  // one already waiting). A sender of another user, or an event that does
  // not decode, is logged and dropped, and no event is answered; so is a
  // connection that sends nothing (a look-up of the running process).
  std::optional<Event> Receive(int timeoutMs);
  // The same, keeping the connection for an answer.
  std::optional<Request> ReceiveRequest(int timeoutMs);

 private:
  // A connection of the allowed user, or -1.
  int Accept(int timeoutMs);
  Listener(int fd, std::string path, uid_t allowedUser) : fd_(fd), path_(std::move(path)), allowedUser_(allowedUser) {}
  int fd_ = -1;
  std::string path_;
  uid_t allowedUser_ = 0;
};

// Sends the event to the socket at `path`; false when no one listens there
// or the event was not taken whole.
bool SendEvent(const std::string& path, const Event& event);
bool SendEventToBundle(std::string_view bundleIdentifier, const Event& event);
// Sends the event to a listener of this user and waits up to `timeoutMs` for
// its answer; none when no one of this user listens there, no answer comes
// or it does not decode (with the same bounds as an event).
std::optional<Event> SendRequest(const std::string& path, const Event& event, int timeoutMs);

// The process listening at a bundle's socket, when it is one of this user's
// (0 otherwise).
pid_t ListeningProcess(std::string_view bundleIdentifier);

}  // namespace launchevent

#endif
