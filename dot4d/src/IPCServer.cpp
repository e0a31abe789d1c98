/*
 * Serves local programs on the printer's socket and ties each connection to a channel of the
 * 1284.4 engine. The listening loop checks who is at the other end, then gives the connection to a
 * client object, whose detached thread reads one request, has the channel opened and passes the
 * program's bytes to the engine. Data from the printer comes back through engine callbacks that
 * write to the same connection. A shared count of clients rises before a thread starts and falls
 * in the client's destructor; the idle rule and Stop both depend on it.
 */
#include "IPCServer.h"

#include "Engine.h"
#include "PeerAccess.h"
#include "SocketName.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace dot4 {
namespace {

// Seconds a loop waits for input before it looks at its stop conditions again, and so roughly the
// delay in noticing a stop.
constexpr double kTurn = 0.1;

// High byte first: 0x1234 is stored as 12 34.
void Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v);
}

ADMIPCClient* Owner(Dot4SharedContext* context) { return static_cast<ADMIPCClient*>(context->owner); }

// Whether a server listens at `path`. The kernel's table of local sockets
// tells without touching the server (a connection would count as a
// client of that daemon); without the table, a connection is tried.
bool Listening(const std::string& path) {
  if (std::FILE* table = std::fopen("/proc/net/unix", "re")) {
    // "Num RefCount Protocol Flags Type St Inode Path": flag 0x10000 is a
    // listening socket; the path runs to the end of the line.
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, table)) {
      unsigned long flags = 0;
      int end = 0;
      // %n is not counted as a conversion, so 1 means that the flags were read; end stays 0 when
      // the line stops before the path column.
      if (std::sscanf(line, "%*s %*s %*s %lx %*s %*s %*s %n", &flags, &end) < 1 || end == 0) continue;
      std::string bound(line + end);
      while (!bound.empty() && (bound.back() == '\n' || bound.back() == '\r'))
        bound.pop_back();
      // The path alone is not enough: connections accepted from a listener appear under its path
      // too, without the listening flag.
      found = bound == path && (flags & 0x10000) != 0;
    }
    std::fclose(table);
    return found;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A non-blocking connect answers EAGAIN when the listener's backlog is full, which also proves
  // that one is there.
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(fd);
  return answers;
}

}  // namespace

ADMIPCClient::ADMIPCClient(std::unique_ptr<ADMIPCChannel> channel, ADMIPCEngine* engine)
    : engine_(engine), channel_(std::move(channel)) {}

// The engine object is not touched after DecClientCount, because Stop may return as soon as the
// count reaches zero.
ADMIPCClient::~ADMIPCClient() {
  Dot4SharedContextRelease(readContext_);
  Dot4SharedContextRelease(writeContext_);
  if (engine_) engine_->DecClientCount();
  if (channel_) channel_->Close();
}

bool ADMIPCClient::Run(const std::shared_ptr<ADMIPCClient>& client) {
  try {
    // The copied shared_ptr keeps the client alive as long as its thread runs, even though the
    // accepting loop drops its own reference.
    std::thread([client] { client->ProcessClientRequest(); }).detach();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool ADMIPCClient::Stopping() const { return shouldStop_.load() || (engine_ && engine_->ShouldClientStop()); }

// A program bound at a path shows by that file that it is still there. A peer without a path never
// counts as gone here.
bool ADMIPCClient::PeerGone() const {
  struct stat info;
  return !peerPath_.empty() && lstat(peerPath_.c_str(), &info) != 0;
}

void ADMIPCClient::ProcessClientRequest() {
  peerPath_ = channel_->PeerName().value_or("");
  while (true) {
    if (Stopping() || PeerGone()) return;
    if (channel_->IsDataAvailable(kTurn)) break;
    // A closed channel answers false at once instead of after a turn, so the descriptor tells it
    // from a quiet one.
    if (channel_->FileDescriptor() < 0) return;
  }
  Dot4SharedContext* openReply = Dot4SharedContextCreate(0, this, OnOpenReply);
  if (!openReply) return;
  PerformOpen(openReply);
  // Opening finishes in OnOpenReply: success sets channelOpen_, a refusal sets shouldStop_, and
  // either ends this wait.
  while (!channelOpen_.load()) {
    if (Stopping() || PeerGone()) {
      Dot4SharedContextRelease(openReply);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Dot4SharedContextRelease(openReply);
  while (!Stopping()) {
    if (!channel_->IsDataAvailable(kTurn)) {
      if (channel_->FileDescriptor() < 0) break;
      continue;
    }
    Dot4SharedContext* block = writeContext_;
    Dot4SharedContextLock(block);
    bool wait = block->refCount > 1;  // the previous block is not yet written to the printer
    if (wait) {
      Dot4SharedContextUnlock(block);
      WaitForWrite();
      continue;
    }
    std::size_t length = block->capacity;
    int read;
    {
      // The callbacks write to this channel under the same lock; it matters because a read or a
      // write can close the channel on error.
      std::lock_guard<std::mutex> hold(lock_);
      read = channel_->ReadData(block->data, &length, ADMIPCChannel::kForever);
    }
    block->length = static_cast<std::uint32_t>(length);
    Dot4SharedContextUnlock(block);
    if (read == -21 || read == -25 || read == -12) break;
    if (read == 0) {
      {
        // Counted before the block is handed over, since OnWrite may report it before
        // Dot4EngineWrite returns; written_ thus cannot run ahead of handed_.
        std::lock_guard<std::mutex> hold(writtenLock_);
        ++handed_;
      }
      if (Dot4EngineWrite(dot4Channel_, block) != 0) break;
    }
  }
  Dot4EngineClose(dot4Channel_);
}

// Waits up to 10 ms for the engine to be done with the last block handed
// to it; once it has told so, only for it to let go of the block.
void ADMIPCClient::WaitForWrite() {
  std::unique_lock<std::mutex> hold(writtenLock_);
  if (writtenSignal_.wait_for(hold, std::chrono::milliseconds(10), [this] { return written_ >= handed_; })) {
    hold.unlock();
    // OnWrite can come before the engine drops its reference to the block. Yielding gives it a
    // chance to do so before the caller checks refCount again.
    std::this_thread::yield();
  }
}

// Handles the connection's single request. Only a successful Dot4EngineOpen leaves the client
// running, with the outcome to come through openReply; a refusal, a bad request or a served list
// sets shouldStop_.
void ADMIPCClient::PerformOpen(Dot4SharedContext* openReply) {
  std::uint8_t request[kRequestSize];
  std::size_t length = sizeof request;
  // The request must arrive whole in this one read; a shorter one ends the connection without a
  // reply.
  if (channel_->ReadData(request, &length, ADMIPCChannel::kForever) != 0 || length < kRequestSize) {
    shouldStop_ = true;
    return;
  }
  const Dot4ClientRequest read = Dot4ReadClientRequest(request);
  std::uint8_t peer = read.socket;
  switch (read.kind) {
    case Dot4ClientRequest::Kind::invalid:
      shouldStop_ = true;
      return;
    case Dot4ClientRequest::Kind::service: {
      service_ = read.service;
      // Puts the socket number found for the name into peer, so a service request goes on like one
      // made by number.
      int result = Dot4EngineLookupService(service_.c_str(), &peer);
      if (result != 0) {
        SendResponse(static_cast<std::uint8_t>(result), 0, 0, 0);
        shouldStop_ = true;
        return;
      }
      break;
    }
    case Dot4ClientRequest::Kind::list: {
      Dot4SharedContext* map = nullptr;
      int result = 27;
      // Only result 27 is tried again: up to 10000 times, 10 ms apart, about 100 seconds, unless a
      // stop comes first.
      for (int attempt = 0; attempt < 10000 && !Stopping(); ++attempt) {
        result = Dot4EngineGetServiceMap(&map);
        if (result != 27) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      SendServiceMap(static_cast<std::uint8_t>(result), result == 0 ? map : nullptr);
      Dot4SharedContextRelease(map);
      shouldStop_ = true;
      return;
    }
    case Dot4ClientRequest::Kind::socket:
      break;
  }
  int result = Dot4EngineOpen(peer, "rw", openReply);
  if (result != 0) {
    SendResponse(static_cast<std::uint8_t>(result), peer, 0, 0);
    shouldStop_ = true;
  }
}

// The reply is a zero byte, the result and three numbers, high byte first. Success on channel 5
// with sizes 1024 and 512 is 00 00 00 05 04 00 02 00.
void ADMIPCClient::SendResponse(std::uint8_t result, std::uint16_t channelId, std::uint16_t maxRead,
                                std::uint16_t maxWrite) {
  std::uint8_t reply[8] = {0, result};
  Put16(reply + 2, channelId);
  Put16(reply + 4, maxRead);
  Put16(reply + 6, maxWrite);
  if (channel_->WriteData(reply, sizeof reply) != 0) shouldStop_ = true;
}

void ADMIPCClient::SendServiceMap(std::uint8_t result, Dot4SharedContext* map) {
  std::vector<std::uint8_t> list;
  // Copied under the context's lock, so that the lock is not held while writing to a program that
  // may be slow to read.
  if (map && Dot4SharedContextLock(map) == 0) {
    list.assign(map->data, map->data + map->length);
    Dot4SharedContextUnlock(map);
  }
  const auto size = static_cast<std::uint32_t>(list.size());
  // FF FF stands where SendResponse puts the channel, followed by the list's length in four bytes:
  // 300 is 00 00 01 2C. Without a map the length is 0 and only the header is sent.
  std::uint8_t header[8] = {0,
                            result,
                            0xFF,
                            0xFF,
                            std::uint8_t(size >> 24),
                            std::uint8_t(size >> 16),
                            std::uint8_t(size >> 8),
                            std::uint8_t(size)};
  if (channel_->WriteData(header, sizeof header) != 0) {
    shouldStop_ = true;
    return;
  }
  if (!list.empty()) channel_->WriteData(list.data(), list.size());
}

// Called from OnOpenReply with lock_ held. A maxWrite of 0 is refused because a block without room
// could take no data from the program.
Dot4SharedContext* ADMIPCClient::ConfigureChannel(std::uint16_t channelId, std::uint32_t maxRead,
                                                  std::uint32_t maxWrite) {
  Dot4SharedContextRelease(readContext_);
  Dot4SharedContextRelease(writeContext_);
  readContext_ = Dot4SharedContextCreate(maxRead, this, OnRead);
  writeContext_ = Dot4SharedContextCreate(maxWrite, this, OnWrite);
  if (!readContext_ || !writeContext_ || maxWrite == 0) {
    shouldStop_ = true;
    return nullptr;
  }
  dot4Channel_ = channelId;
  // Set after the contexts and the channel number, because the client's thread uses them as soon
  // as it sees this flag.
  channelOpen_ = true;
  // Asks for room for four full packets, the most that CalculateReadCredits grants: 4096 bytes for
  // a maxRead of 1024.
  channel_->SetOutBufferSize(static_cast<int>(4 * maxRead));
  return readContext_;
}

// Grants the largest number of full packets, up to four, that the connection can take without
// blocking the callback. With a maxRead of 1024 and 2500 bytes of room, 4096 and 3072 do not fit
// but 2048 does, so the answer is 2.
std::uint16_t ADMIPCClient::CalculateReadCredits() {
  const std::size_t maxRead = readContext_ ? readContext_->capacity : 0;
  for (std::uint16_t n = 4; n >= 1; --n) {
    if (!channel_->PacketWouldBlock(n * maxRead)) return n;
  }
  return 0;
}

std::uintptr_t ADMIPCClient::OnOpenReply(Dot4SharedContext* context, std::uint32_t result, std::uintptr_t channelId,
                                         std::uintptr_t maxRead, std::uintptr_t maxWrite) {
  ADMIPCClient* self = Owner(context);
  // Held from the set-up to the reply, so OnRead cannot put printer data on the connection ahead
  // of the eight reply bytes.
  std::lock_guard<std::mutex> hold(self->lock_);
  if (result != 0) {
    self->SendResponse(static_cast<std::uint8_t>(result), static_cast<std::uint16_t>(channelId), 0, 0);
    self->shouldStop_ = true;
    return 0;
  }
  Dot4SharedContext* read = self->ConfigureChannel(
      static_cast<std::uint16_t>(channelId), static_cast<std::uint32_t>(maxRead), static_cast<std::uint32_t>(maxWrite));
  self->SendResponse(0, static_cast<std::uint16_t>(channelId), static_cast<std::uint16_t>(maxRead),
                     static_cast<std::uint16_t>(maxWrite));
  // The engine gets the read context as the callback's result; 0 stands for none.
  return reinterpret_cast<std::uintptr_t>(read);
}

std::uintptr_t ADMIPCClient::OnRead(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t) {
  ADMIPCClient* self = Owner(context);
  if (status != 0) {
    self->shouldStop_ = true;
    return 0;
  }
  std::lock_guard<std::mutex> hold(self->lock_);
  if (context->length > 0) {
    if (self->channel_->WriteData(context->data, context->length) != 0) self->shouldStop_ = true;
    // Marks the block as used, so a later call without new data sends nothing twice and only works
    // out the credits.
    context->length = 0;
  }
  return self->CalculateReadCredits();
}

std::uintptr_t ADMIPCClient::OnWrite(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t, std::uintptr_t,
                                     std::uintptr_t) {
  ADMIPCClient* self = Owner(context);
  if (status != 0) self->shouldStop_ = true;
  {
    // Counted on failure too, so that WaitForWrite does not wait for a block that is already
    // finished.
    std::lock_guard<std::mutex> hold(self->writtenLock_);
    ++self->written_;
  }
  self->writtenSignal_.notify_all();
  return 0;
}

// Must come before RunWithStopMutex, which refuses to run while the prefix is empty.
void ADMIPCEngine::SetDeviceVendor(const std::string& manufacturer, const std::string& model,
                                   const std::string& serial) {
  prefix_ = Dot4SocketPrefix(manufacturer, model, serial);
}

bool ADMIPCEngine::CheckRunningEngine() {
  DIR* folder = opendir(kDot4SocketFolder);
  if (!folder) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder))
    names.emplace_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  // Only this user can place names in the folder; a daemon there is live
  // while its socket listens (whatever any process is called).
  const std::string stem = prefix_ + "_QV-COMMAND_";
  for (const std::string& name : names) {
    // A plain prefix comparison: device names may hold pattern characters.
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    // What follows the stem must be digits only, so another name that merely starts alike is
    // neither tested nor removed.
    if (name.find_first_not_of("0123456789", stem.size()) != std::string::npos) continue;
    const std::string path = std::string(kDot4SocketFolder) + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) continue;
    if (Listening(path)) return true;
    // Nobody listens here any more. Left in place, the file would make CreateChannel refuse this
    // path if the process number came round again.
    unlink(path.c_str());
  }
  return false;
}

bool ADMIPCEngine::RunWithStopMutex(std::mutex* stopMutex) {
  if (prefix_.empty() || !stopMutex) return false;
  if (CheckRunningEngine()) return false;
  StartWithStopMutex(stopMutex);
  // Waits for the clients even when the loop ended by itself, since their threads still use this
  // object.
  Stop();
  return true;
}

void ADMIPCEngine::StartWithStopMutex(std::mutex* stopMutex) {
  path_ = Dot4SocketPath(prefix_, getpid());
  std::unique_ptr<ADMIPCChannel> server = ADMIPCChannel::InitServerChannel(path_);
  if (!server) return;
  const std::string deviceNode = Dot4EngineDeviceNode();
  // The idle rule applies only after this many clients have been accepted. With 2, the clock
  // cannot start before the second; -1 is never counted down and never equals 0, so the rule stays
  // off.
  int remaining = minClientCount_;
  bool idle = false;
  std::chrono::steady_clock::time_point idleSince{};
  while (!shouldStop_.load()) {
    if (stopMutex->try_lock()) {  // the engine thread has ended
      stopMutex->unlock();
      break;
    }
    if (server->IsDataAvailable(kTurn)) {
      std::unique_ptr<ADMIPCChannel> accepted = server->CreateChannelWithAcceptedConnection();
      Dot4Peer peer;
      // A peer whose identity cannot be read is turned away like one without permission; dropping
      // the channel closes the connection.
      if (accepted && (!Dot4PeerOf(accepted->FileDescriptor(), &peer) || !Dot4PeerMayUsePrinter(peer, deviceNode))) {
        accepted.reset();  // not someone who may use the printer
      }
      if (accepted) {
        auto client = std::make_shared<ADMIPCClient>(std::move(accepted), this);
        // Counted before the thread starts, because its destructor may lower the count at any
        // moment afterwards. If Run fails, the reset below runs that destructor and takes the
        // count back.
        IncClientCount();
        if (!ADMIPCClient::Run(client)) client.reset();
        idle = false;
        if (remaining > 0) --remaining;
      }
    }
    if (remaining == 0 && clientCount_.load() == 0) {
      auto now = std::chrono::steady_clock::now();
      // The first idle turn only notes the time; later ones compare it with the limit in
      // microseconds, so 5000000 means five seconds. Accepting a client clears the flag, and the
      // clock starts afresh once all clients are gone.
      if (!idle) {
        idle = true;
        idleSince = now;
      } else if (std::chrono::duration_cast<std::chrono::microseconds>(now - idleSince).count() >=
                 static_cast<long long>(idleTimeout_)) {
        shouldStop_ = true;
      }
    }
  }
  server->Close();
}

// Clients see the flag through ShouldClientStop and end their threads. The wait has no limit, so
// it must not be called from a client's own thread.
void ADMIPCEngine::Stop() {
  shouldStop_ = true;
  while (clientCount_.load() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace dot4
