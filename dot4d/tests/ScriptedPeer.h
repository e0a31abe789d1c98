// The printer's side of the interface, in process: what the engine writes
// is kept packet by packet, and the test answers by hand. The run loop's
// work (completions and timers) is driven by the test on its own thread.
#ifndef TRV_DOT4D_TESTS_SCRIPTEDPEER_H
#define TRV_DOT4D_TESTS_SCRIPTEDPEER_H

#include "Engine.h"
#include "EngineLock.h"

#include <cstring>
#include <string>
#include <vector>

namespace dot4 {

class ScriptedPipe final : public Dot4Pipe {
 public:
  Status StartRead(std::uint8_t* buffer, std::size_t length) override {
    readBuffer = buffer;
    readLength = length;
    return Status::ok;
  }
  Status StartWrite(const std::uint8_t* bytes, std::size_t length) override {
    inFlight.assign(bytes, bytes + length);
    writing = true;
    return Status::ok;
  }
  void ClearStall(bool) override {}
  int ReadDeviceIdentity(Dot4DeviceIdentity*) override { return 0; }

  std::uint8_t* readBuffer = nullptr;
  std::size_t readLength = 0;
  std::vector<std::uint8_t> inFlight;
  bool writing = false;
};

class ScriptedPeer {
 public:
  ScriptedPeer() {
    Current() = this;
    Dot4SetPipeOpener([](const Dot4DeviceMatch&, Dot4Transport* transport, int* code) -> std::unique_ptr<Dot4Pipe> {
      auto pipe = std::make_unique<ScriptedPipe>();
      Current()->pipe = pipe.get();
      ++Current()->opened;
      Current()->transport = transport;
      *code = 0;
      return pipe;
    });
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    created = Dot4EngineCreate(Dot4DeviceMatch{});
  }
  ~ScriptedPeer() {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    Dot4EngineTearDown();
    Dot4SetPipeOpener(nullptr);
    Current() = nullptr;
  }

  // Completes the engine's writes one after another and returns them.
  std::vector<Packet> Written() {
    std::vector<Packet> out;
    while (true) {
      {
        // Client threads start writes under the engine lock.
        std::lock_guard<std::mutex> hold(Dot4EngineLock());
        if (!pipe || !pipe->writing) break;
        pipe->writing = false;
        out.push_back(pipe->inFlight);
      }
      Dot4TransportWriteCompleted(transport, Dot4Pipe::Status::ok);
    }
    return out;
  }
  // The bytes arrive as one read of the engine's.
  void Send(const std::vector<std::uint8_t>& bytes) {
    {
      std::lock_guard<std::mutex> hold(Dot4EngineLock());
      if (!pipe || !pipe->readBuffer || bytes.empty() || bytes.size() > pipe->readLength) return;
      std::memcpy(pipe->readBuffer, bytes.data(), bytes.size());
      pipe->readBuffer = nullptr;
    }
    Dot4TransportReadCompleted(transport, Dot4Pipe::Status::ok, bytes.size());
  }
  // Init answered with `result`; the engine's writes up to then are
  // dropped. Once accepted, the transaction channel is given credit as a
  // printer gives it.
  void Init(std::uint8_t result) {
    Dot4EngineServiceTimer();
    Written();
    Send(TransactionPacket(1, {kReply | kInit, result, kRevision}));
    if (result == 0) Send(TransactionPacket(1, {kCredit, 0, 0, 0, 32}));
  }
  // Answers every name query; `names` by socket, others result 10. The
  // engine's other packets meanwhile are returned.
  std::vector<Packet> AnswerRegistry(const std::vector<std::pair<std::uint8_t, std::string>>& names) {
    std::vector<Packet> others;
    for (int guard = 0; guard < 1000; ++guard) {
      std::vector<Packet> out = Written();
      bool asked = false;
      for (const Packet& p : out) {
        if (p.size() != 8 || p[6] != kGetServiceName) {
          others.push_back(p);
          continue;
        }
        asked = true;
        std::string name;
        for (const auto& [socket, n] : names) {
          if (socket == p[7]) name = n;
        }
        Packet reply = TransactionPacket(1, {kReply | kGetServiceName, std::uint8_t(name.empty() ? 10 : 0), p[7]});
        reply.insert(reply.end(), name.begin(), name.end());
        reply[2] = static_cast<std::uint8_t>(reply.size() >> 8);
        reply[3] = static_cast<std::uint8_t>(reply.size());
        Send(reply);
      }
      if (!asked) break;
    }
    return others;
  }

  // Sends `packet`, then grants every Credit and CreditRequest of the
  // engine at once; the engine's other packets are returned.
  std::vector<Packet> Exchange(const Packet& packet) {
    Send(packet);
    std::vector<Packet> others;
    for (int guard = 0; guard < 100; ++guard) {
      std::vector<Packet> out = Written();
      if (out.empty()) break;
      for (const Packet& p : out) {
        if (p.size() == 11 && p[0] == 0 && p[6] == kCredit) {
          Send(TransactionPacket(1, {kReply | kCredit, 0, p[7], p[8]}));
        } else if (p.size() == 11 && p[0] == 0 && p[6] == kCreditRequest) {
          Send(TransactionPacket(1, {kReply | kCreditRequest, 0, p[7], p[8], 0, 0}));
        } else {
          others.push_back(p);
        }
      }
    }
    return others;
  }

  static ScriptedPeer*& Current() {
    static ScriptedPeer* current = nullptr;
    return current;
  }

  int created = -1;
  int opened = 0;  // transports opened
  ScriptedPipe* pipe = nullptr;
  Dot4Transport* transport = nullptr;
};

}  // namespace dot4

#endif
