// The daemon's local side: the server on the printer's socket in
// /run/trvdot4d (ADMIPCEngine), which serves only those who may use the
// printer (PeerAccess.h), and one connection per local program
// (ADMIPCClient), each on its own thread. A program asks for a 1284.4 socket by number, a
// service by name or the list of names in one 102-byte request; once its
// channel is open, the connection carries raw bytes both ways.
#ifndef TRV_DOT4D_IPCSERVER_H
#define TRV_DOT4D_IPCSERVER_H

#include "ClientRequest.h"
#include "IPCChannel.h"
#include "SharedContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace dot4 {

class ADMIPCEngine;

class ADMIPCClient : public std::enable_shared_from_this<ADMIPCClient> {
 public:
  ADMIPCClient(std::unique_ptr<ADMIPCChannel> channel, ADMIPCEngine* engine);
  ~ADMIPCClient();
  // Serves the connection on a detached thread; false when it cannot start.
  static bool Run(const std::shared_ptr<ADMIPCClient>& client);

 private:
  void ProcessClientRequest();
  void PerformOpen(Dot4SharedContext* openReply);
  void SendResponse(std::uint8_t result, std::uint16_t channelId, std::uint16_t maxRead, std::uint16_t maxWrite);
  void SendServiceMap(std::uint8_t result, Dot4SharedContext* map);
  Dot4SharedContext* ConfigureChannel(std::uint16_t channelId, std::uint32_t maxRead, std::uint32_t maxWrite);
  std::uint16_t CalculateReadCredits();
  bool Stopping() const;
  void WaitForWrite();
  bool PeerGone() const;

  static std::uintptr_t OnOpenReply(Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  static std::uintptr_t OnRead(Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  static std::uintptr_t OnWrite(Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);

  ADMIPCEngine* engine_;
  std::unique_ptr<ADMIPCChannel> channel_;
  std::mutex lock_;
  std::string service_;
  std::string peerPath_;
  std::uint16_t dot4Channel_ = 0;
  Dot4SharedContext* readContext_ = nullptr;
  Dot4SharedContext* writeContext_ = nullptr;
  std::atomic<bool> shouldStop_{false};
  std::atomic<bool> channelOpen_{false};
  // Blocks handed to the engine, and those it has told done with.
  std::mutex writtenLock_;
  std::condition_variable writtenSignal_;
  std::uint64_t handed_ = 0, written_ = 0;
};

class ADMIPCEngine {
 public:
  // minClientCount -1: never stops when idle.
  ADMIPCEngine(int minClientCount, unsigned long idleTimeoutUs)
      : minClientCount_(minClientCount), idleTimeout_(idleTimeoutUs) {}
  void SetDeviceVendor(const std::string& manufacturer, const std::string& model, const std::string& serial);
  // Serves until the engine thread lets go of `stopMutex`, a stop, or the
  // idle rule; false without prefix, or when another daemon serves this printer.
  bool RunWithStopMutex(std::mutex* stopMutex);
  // Whether a live daemon already serves this printer; leftover sockets of
  // dead ones are removed.
  bool CheckRunningEngine();
  bool ShouldClientStop() const { return shouldStop_.load(); }
  void IncClientCount() { ++clientCount_; }
  void DecClientCount() { --clientCount_; }
  void Stop();
  const std::string& SocketPath() const { return path_; }

 private:
  void StartWithStopMutex(std::mutex* stopMutex);

  std::string prefix_;
  std::string path_;
  std::atomic<bool> shouldStop_{false};
  std::atomic<int> clientCount_{0};
  int minClientCount_;
  unsigned long idleTimeout_;
};

}  // namespace dot4

#endif
