// A local program's request and data into the engine: the 102-byte request
// read as a connection reads it, the service looked up (or the list
// fetched), the channel opened with the packet sizes the input gives, then
// the rest of the input written in blocks of the sizes it asks for. The
// printer answers every open, close and credit request at once and echoes
// data, so the blocks travel both ways.
#include "../tests/ScriptedPeer.h"

#include "ClientRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace dot4;

struct Opened {
  int result = -1;
  std::uint16_t channelId = 0;
  std::uint32_t maxWrite = 0;
  Dot4SharedContext* delivery = nullptr;
};

std::uintptr_t OnOpen(Dot4SharedContext* context, std::uint32_t result, std::uintptr_t channelId,
                      std::uintptr_t maxRead, std::uintptr_t maxWrite) {
  auto* opened = static_cast<Opened*>(context->owner);
  opened->result = static_cast<int>(result);
  if (result != 0) return 0;
  opened->channelId = static_cast<std::uint16_t>(channelId);
  opened->maxWrite = static_cast<std::uint32_t>(maxWrite);
  opened->delivery = Dot4SharedContextCreate(static_cast<std::uint32_t>(maxRead), nullptr,
                                             [](Dot4SharedContext* delivered, std::uint32_t, std::uintptr_t,
                                                std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                                               delivered->length = 0;  // taken by the program
                                               return 2;
                                             });
  return reinterpret_cast<std::uintptr_t>(opened->delivery);
}

// The printer's side: answers what the engine wrote until it writes nothing more.
void Answer(ScriptedPeer& peer, std::uint16_t packetSize) {
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<Packet> out = peer.Written();
    if (out.empty()) return;
    for (const Packet& p : out) {
      if (p.size() < kHeaderSize) continue;
      if (p[0] != 0 || p[1] != 0) {  // data: back to the program
        peer.Send(BuildPacket(p[0], p[1], 1, p.data() + kHeaderSize, p.size() - kHeaderSize));
        continue;
      }
      if (p.size() < 9) continue;
      switch (p[6]) {
        case kOpenChannel:
          peer.Send(TransactionPacket(1, {kReply | kOpenChannel, 0, p[7], p[8], Hi(packetSize), Lo(packetSize),
                                          Hi(packetSize), Lo(packetSize), 0, 4, 0, 4}));
          peer.Send(TransactionPacket(1, {kCredit, p[7], p[8], 0, 4}));
          break;
        case kCloseChannel:
          peer.Send(TransactionPacket(1, {kReply | kCloseChannel, 0, p[7], p[8]}));
          break;
        case kCredit:
          peer.Send(TransactionPacket(1, {kReply | kCredit, 0, p[7], p[8]}));
          break;
        case kCreditRequest:
          peer.Send(TransactionPacket(1, {kReply | kCreditRequest, 0, p[7], p[8], 0, 2}));
          break;
        default:
          break;
      }
    }
    Dot4EngineCreditTimer();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kRequestSize + 1) return 0;
  std::uint8_t bytes[kRequestSize];
  std::memcpy(bytes, data, kRequestSize);
  const Dot4ClientRequest request = Dot4ReadClientRequest(bytes);
  if (request.kind == Dot4ClientRequest::Kind::invalid) return 0;
  // Packets of 7 bytes (one byte of data) to 64 KiB - 1.
  const auto packetSize = static_cast<std::uint16_t>(7 + data[kRequestSize] * 257u);

  Opened opened;
  Dot4SharedContext* openReply = Dot4SharedContextCreate(0, &opened, OnOpen);
  {
    ScriptedPeer peer;
    peer.Init(0);
    peer.AnswerRegistry({{2, "PRINT"}, {3, "QV-MESSAGE"}, {9, std::string(40, 'S')}});
    std::uint8_t socket = request.socket;
    int result = 0;
    if (request.kind == Dot4ClientRequest::Kind::list) {
      Dot4SharedContext* map = nullptr;
      result = Dot4EngineGetServiceMap(&map);
      Dot4SharedContextRelease(map);
      result = 1;  // a list connection opens nothing
    } else if (request.kind == Dot4ClientRequest::Kind::service) {
      result = Dot4EngineLookupService(request.service.c_str(), &socket);
    }
    if (result == 0 && Dot4EngineOpen(socket, "rw", openReply) == 0) {
      Answer(peer, packetSize);
      std::size_t at = kRequestSize + 1;
      while (opened.result == 0 && at < size) {
        std::size_t block = 1 + data[at++] % 251;
        if (block > size - at) block = size - at;
        if (block > opened.maxWrite) block = opened.maxWrite;
        if (block == 0) break;
        Dot4SharedContext* write =
            Dot4SharedContextCreate(static_cast<std::uint32_t>(block), nullptr,
                                    [](Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t,
                                       std::uintptr_t) -> std::uintptr_t { return 0; });
        std::memcpy(write->data, data + at, block);
        write->length = static_cast<std::uint32_t>(block);
        at += block;
        const int written = Dot4EngineWrite(opened.channelId, write);
        Dot4SharedContextRelease(write);
        Answer(peer, packetSize);
        if (written != 0) break;
      }
      if (opened.result == 0) {
        Dot4EngineClose(opened.channelId);
        Answer(peer, packetSize);
      }
    }
  }
  Dot4SharedContextRelease(openReply);
  Dot4SharedContextRelease(opened.delivery);
  return 0;
}
