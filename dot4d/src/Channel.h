// One 1284.4 conversation between a host socket and a peripheral socket:
// its send queue and the credit flow control both ways. The transaction
// channel (sockets 0, 0) is a channel with rules of its own. Every
// operation runs under the engine lock and answers the engine's small
// codes; codes from 128 are reported to the peripheral in an Error packet.
#ifndef TRV_DOT4D_CHANNEL_H
#define TRV_DOT4D_CHANNEL_H

#include "Packets.h"
#include "SharedContext.h"

#include <chrono>
#include <cstdint>
#include <deque>

namespace dot4 {

struct Dot4Link;

struct Dot4Channel {
  Dot4Link* link = nullptr;
  std::uint8_t hostSocket = 0;
  std::uint8_t peerSocket = 0;
  bool isOpen = false;
  Dot4SharedContext* openReply = nullptr;  // retained while an open is pending
  bool closePending = false;
  bool grantPending = false;
  bool creditRequestPending = false;
  std::deque<Dot4SharedContext*> writtenQueue;  // client blocks not yet written to USB, oldest first
  std::uint16_t maxSendPacket = 0;
  std::uint16_t sendCredit = 0;
  std::deque<Packet> packetQueue;  // packets waiting for credit
  std::vector<std::uint8_t> sendBuffer;
  Dot4SharedContext* delivery = nullptr;  // retained
  std::uint16_t maxReceivePacket = 0;
  std::uint16_t maxOutstanding = 0;
  std::uint16_t grantedCredit = 0;
  std::uint16_t pendingGrant = 0;
  std::uint32_t serial = 0;  // names the channel in transport completions
  // A printer that answers a CreditRequest without credit is asked again
  // no sooner than `creditRetryAt`; the wait doubles up to a second and
  // starts over once credit comes.
  std::chrono::steady_clock::time_point creditRetryAt{};
  std::chrono::milliseconds creditBackoff{0};

  std::uint16_t ChannelId() const { return static_cast<std::uint16_t>(hostSocket << 8 | peerSocket); }
  bool IsTransaction() const { return hostSocket == 0 && peerSocket == 0; }
};

Dot4Channel* Dot4ChannelCreate(Dot4Link* link, std::uint8_t hostSocket, std::uint8_t peerSocket);
void Dot4ChannelResetTransaction(Dot4Channel* channel);
int Dot4ChannelRequestOpen(Dot4Channel* channel, const char* mode, Dot4SharedContext* openReply);
int Dot4ChannelOpenReply(Dot4Channel* channel, std::uint8_t result, std::uint16_t toPeer, std::uint16_t toHost,
                         std::uint16_t maxOutstanding, std::uint16_t credit);
int Dot4ChannelRequestClose(Dot4Channel* channel);
int Dot4ChannelCloseReply(Dot4Channel* channel, std::uint8_t result);
int Dot4ChannelPeerClose(Dot4Channel* channel);
int Dot4ChannelAddPeerCredit(Dot4Channel* channel, std::uint16_t amount);
int Dot4ChannelGrantOnRequest(Dot4Channel* channel, std::uint16_t requested, std::uint16_t* granted);
int Dot4ChannelCreditReply(Dot4Channel* channel, std::uint8_t result);
int Dot4ChannelCreditRequestReply(Dot4Channel* channel, std::uint8_t result, std::uint16_t credit);
int Dot4ChannelCheckIncoming(Dot4Channel* channel, const std::uint8_t* packet);
int Dot4ChannelConsumeGrant(Dot4Channel* channel, std::uint16_t n);
int Dot4ChannelAddSendCredit(Dot4Channel* channel, std::uint16_t n);
void Dot4ChannelDeliver(Dot4Channel* channel, const std::uint8_t* payload, std::size_t size, std::uint8_t control);
void Dot4ChannelOfferCredit(Dot4Channel* channel);
void Dot4ChannelRequestCredit(Dot4Channel* channel);
int Dot4ChannelWrite(Dot4Channel* channel, Dot4SharedContext* context);
void Dot4ChannelSendPacket(Dot4Channel* channel, const Packet& packet, bool forced);
void Dot4ChannelFlush(Dot4Channel* channel);
void Dot4ChannelWriteDone(Dot4Channel* channel, int status);
void Dot4ChannelDestroy(Dot4Channel* channel);

}  // namespace dot4

#endif
