// Bytes from the printer into the 1284.4 link: cut into reads of the sizes
// the input asks for, with the engine's writes completed and its timers
// run in between, before and after the link is ready.
#include "../tests/ScriptedPeer.h"

#include <cstddef>
#include <cstdint>

namespace {

std::uintptr_t OnOpen(dot4::Dot4SharedContext* context, std::uint32_t result, std::uintptr_t, std::uintptr_t maxRead,
                      std::uintptr_t) {
  if (result != 0) return 0;
  auto** delivery = static_cast<dot4::Dot4SharedContext**>(context->owner);
  *delivery = dot4::Dot4SharedContextCreate(static_cast<std::uint32_t>(maxRead), nullptr,
                                            [](dot4::Dot4SharedContext*, std::uint32_t, std::uintptr_t,
                                               std::uintptr_t, std::uintptr_t) -> std::uintptr_t { return 2; });
  return reinterpret_cast<std::uintptr_t>(*delivery);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dot4;
  if (size < 1) return 0;
  Dot4SharedContext* delivery = nullptr;
  Dot4SharedContext* openReply = Dot4SharedContextCreate(0, &delivery, OnOpen);
  {
    ScriptedPeer peer;
    if (data[0] & 1) {
      peer.Init(0);
      peer.AnswerRegistry({{2, "PRINT"}, {3, "QV-MESSAGE"}});
      Dot4EngineOpen(2, "rw", openReply);
      peer.Exchange(TransactionPacket(1, {kReply | kOpenChannel, 0, 1, 2, 1, 0, 1, 0, 0, 4, 0, 4}));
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
  return 0;
}
