// Bytes from the printer into the 1284.4 link: cut into reads of the sizes
// the input asks for, with the engine's writes completed and its timers
// run in between, before and after the link is ready. The first byte
// picks the start: bit 0 a ready link with PRINT open; bit 1 that channel
// opened without credit and a block waiting for some; bit 2 a printer
// that registers PRINT at socket 1, which a lookup must never hand out.
#include "../tests/ScriptedPeer.h"

#include <cstddef>
#include <cstdint>

namespace {

std::uintptr_t OnOpen(dot4::Dot4SharedContext* context, std::uint32_t result, std::uintptr_t, std::uintptr_t maxRead,
                      std::uintptr_t) {
  if (result != 0) return 0;
  auto** delivery = static_cast<dot4::Dot4SharedContext**>(context->owner);
  *delivery = dot4::Dot4SharedContextCreate(static_cast<std::uint32_t>(maxRead), nullptr,
                                            [](dot4::Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t,
                                               std::uintptr_t) -> std::uintptr_t { return 2; });
  return reinterpret_cast<std::uintptr_t>(*delivery);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dot4;
  if (size < 1) return 0;
  Dot4SharedContext* delivery = nullptr;
  Dot4SharedContext* openReply = Dot4SharedContextCreate(0, &delivery, OnOpen);
  Dot4SharedContext* block = nullptr;
  {
    ScriptedPeer peer;
    if (data[0] & 1) {
      peer.Init(0);
      const std::uint8_t print = data[0] & 4 ? 1 : 2;
      if (print == 1) {
        peer.AnswerRegistry({{1, "PRINT"}, {2, "QV-MESSAGE"}});
        std::uint8_t socket = 0;
        if (Dot4EngineLookupService("PRINT", &socket) == 0 && socket == 1) __builtin_trap();
      } else {
        peer.AnswerRegistry({{2, "PRINT"}, {3, "QV-MESSAGE"}});
      }
      Dot4EngineOpen(print, "rw", openReply);
      const std::uint8_t credit = data[0] & 2 ? 0 : 4;
      peer.Exchange(TransactionPacket(1, {kReply | kOpenChannel, 0, 1, print, 1, 0, 1, 0, 0, 4, 0, credit}));
      if (data[0] & 2) {
        block = Dot4SharedContextCreate(4, nullptr,
                                        [](Dot4SharedContext*, std::uint32_t, std::uintptr_t, std::uintptr_t,
                                           std::uintptr_t) -> std::uintptr_t { return 0; });
        if (block) {
          block->length = 4;
          Dot4EngineWrite(static_cast<std::uint16_t>(1 << 8 | print), block);
        }
      }
    } else {
      Dot4EngineServiceTimer();
    }
    std::size_t at = 1;
    while (at < size) {
      std::size_t piece = 1 + data[at++] % 64;
      if (piece > size - at) piece = size - at;
      if (piece == 0) break;
      peer.Send(std::vector<std::uint8_t>(data + at, data + at + piece));
      at += piece;
      peer.Written();
      Dot4EngineCreditTimer();
      if (at % 7 == 0) Dot4EngineServiceTimer();
      peer.Written();
    }
  }
  Dot4SharedContextRelease(openReply);
  Dot4SharedContextRelease(delivery);
  Dot4SharedContextRelease(block);
  return 0;
}
