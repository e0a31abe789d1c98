// Everything the engine knows of the 1284.4 conversation with the printer:
// readiness, the channel table, the service-name registry and the bytes
// read but not yet consumed. Bytes from the transport are cut into
// packets, checked and routed; the peripheral's transaction-channel
// commands and replies are answered here.
#ifndef TRV_DOT4D_LINK_H
#define TRV_DOT4D_LINK_H

#include "Channel.h"
#include "Transport.h"

#include <array>
#include <optional>
#include <string>

namespace dot4 {

struct Dot4Engine;

// Codes of packet processing besides the 1284.4 codes 128 to 135.
enum : int {
  kHandled = 0,
  kDataBeforeReady = 1,
  kHandledQuietly = 2,
  kLinkReset = 136,
};

struct Dot4Link {
  Dot4Engine* engine = nullptr;
  Dot4Transport* transport = nullptr;
  bool isReady = false;
  bool awaitingInit = false;
  bool exitPending = false;
  bool buildingRegistry = false;
  Dot4SharedContext* serviceMap = nullptr;  // the registry builder's context, then the finished map
  std::array<Dot4Channel*, 256> channels{};
  std::uint16_t highestSocket = 0;
  std::uint16_t creditCursor = 0;
  std::array<std::optional<std::string>, 256> serviceNames;
  std::vector<std::uint8_t> receiveBuffer;
  std::uint16_t receiveCount = 0;
  std::uint8_t querySocket = 0;
  std::uint32_t nextSerial = 1;
};

Dot4Link* Dot4LinkCreate(Dot4Engine* engine);
void Dot4LinkDestroy(Dot4Link* link);
void Dot4LinkClear(Dot4Link* link);
int Dot4LinkStartRead(Dot4Link* link);
// The transport's completions; `reference` is the link, or a channel's serial.
void Dot4LinkReceived(void* reference, int status, std::size_t count);
void Dot4LinkWriteDone(void* reference, int status);
int Dot4LinkProcessPacket(Dot4Link* link, const std::uint8_t* packet);
int Dot4LinkDispatch(Dot4Link* link, const std::uint8_t* packet);
void Dot4LinkFlushAll(Dot4Link* link);
void Dot4LinkSendError(Dot4Link* link, std::uint8_t psid, std::uint8_t ssid, std::uint8_t code);
// Sends on the transaction channel.
void Dot4LinkSendTransaction(Dot4Link* link, const Packet& packet, bool forced = false);

int Dot4LinkOpenChannel(Dot4Link* link, std::uint8_t peerSocket, const char* mode, Dot4SharedContext* openReply);
void Dot4LinkRemoveChannel(Dot4Link* link, std::uint8_t hostSocket);

}  // namespace dot4

#endif
