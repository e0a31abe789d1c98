/*
 * Runs one 1284.4 channel between a host socket and a printer socket: opening, closing, flow
 * control by credit, sending packets and delivering received data. Commands go out through
 * Dot4LinkSendTransaction, and a pending flag or the held openReply marks each request until its
 * reply handler settles it. One credit covers one packet: sendCredit counts what the host may
 * still send, grantedCredit what the printer may still send. A written block becomes a packet that
 * goes straight to the transport or waits in packetQueue for Dot4ChannelFlush, while its context
 * stays in writtenQueue until Dot4ChannelWriteDone. Received data goes to the delivery context,
 * whose answer becomes the next grant.
 */
#include "Channel.h"

#include "Link.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dot4 {
namespace {

// Credit counters are 16 bits wide, so sums are formed in 32 bits and compared with this before
// being stored.
constexpr std::uint32_t kMaxCredit = 0xFFFF;
constexpr std::chrono::milliseconds kFirstCreditRetry{50}, kLastCreditRetry{1000};

// The receiver's credit answer: its callback with `length` 0 for the call.
std::uint16_t AskReceiver(Dot4SharedContext* delivery) {
  // The caller holds the lock on the context. The length is put back afterwards because zero
  // serves only to tell this call from one that brings data.
  std::uint32_t saved = delivery->length;
  delivery->length = 0;
  auto answer = static_cast<std::uint16_t>(Dot4SharedContextCall(delivery, 0, 0));
  delivery->length = saved;
  return answer;
}

// Hands a staged packet to the transport; false when there is no buffer
// or the hand-over fails.
bool HandOver(Dot4Channel* channel, const std::uint8_t* packet, std::size_t size) {
  // The buffer is sized when the channel opens, or by Dot4ChannelResetTransaction for the
  // transaction channel; until then it may be empty and the packet stays with the caller.
  if (channel->sendBuffer.size() < size || !channel->link->transport) return false;
  std::memcpy(channel->sendBuffer.data(), packet, size);
  // The reference is the channel's serial number, not its address, so it holds no pointer to a
  // channel that Dot4ChannelDestroy may have deleted in the meantime.
  auto reference = reinterpret_cast<void*>(static_cast<std::uintptr_t>(channel->serial));
  return Dot4TransportWrite(channel->link->transport, channel->sendBuffer.data(), size, reference) == 0;
}

// Gives back the credit taken for a packet that did not reach the transport.
void ReturnCredit(Dot4Channel* channel) {
  if (channel->sendCredit < kMaxCredit) ++channel->sendCredit;
}

// Byte 4 of the header carries credit for the other side. On the transaction channel this
// piggybacked credit is counted as the packet is sent, and the sum stops at 0xFFFF instead of
// wrapping.
void GrantOnTransaction(Dot4Channel* channel, const std::uint8_t* packet) {
  if (!channel->IsTransaction()) return;
  std::uint32_t sum = channel->grantedCredit + packet[4];
  channel->grantedCredit = static_cast<std::uint16_t>(sum > kMaxCredit ? kMaxCredit : sum);
}

// Whether a channel without send credit may ask the printer for some now.
bool CreditRequestDue(const Dot4Channel* channel) {
  // Only one request is outstanding at a time, and after an answer without credit the retry time
  // holds back the next one.
  return channel->isOpen && !channel->closePending && !channel->creditRequestPending && channel->sendCredit == 0 &&
         std::chrono::steady_clock::now() >= channel->creditRetryAt;
}

// Credit has come: the next request, when one is needed, goes at once.
void NoteCreditCame(Dot4Channel* channel) {
  if (channel->sendCredit == 0) return;
  channel->creditBackoff = std::chrono::milliseconds{0};
  // The clock's epoch lies in the past, so CreditRequestDue is not held back by time once credit
  // runs out again.
  channel->creditRetryAt = {};
}

// After a CreditRequest's reply: no credit pushes the next request further out.
void NoteCreditAnswer(Dot4Channel* channel) {
  if (channel->sendCredit > 0) return NoteCreditCame(channel);
  // Answers without credit in a row give waits of 50, 100, 200, 400, 800 and then 1000 ms, since
  // doubling 800 would pass the limit.
  channel->creditBackoff =
      channel->creditBackoff.count() == 0 ? kFirstCreditRetry : std::min(channel->creditBackoff * 2, kLastCreditRetry);
  channel->creditRetryAt = std::chrono::steady_clock::now() + channel->creditBackoff;
}

void SendCreditRequest(Dot4Channel* channel) {
  // Stays set until Dot4ChannelCreditRequestReply, which keeps CreditRequestDue false and so
  // prevents a second request.
  channel->creditRequestPending = true;
  Dot4LinkSendTransaction(channel->link,
                          TransactionPacket(1, {kCreditRequest, channel->hostSocket, channel->peerSocket, 0xFF, 0xFF}));
}

}  // namespace

// Returns null when memory runs out. The serial comes from the link's counter, or is 0 without a
// link.
Dot4Channel* Dot4ChannelCreate(Dot4Link* link, std::uint8_t hostSocket, std::uint8_t peerSocket) {
  auto* channel = new (std::nothrow) Dot4Channel;
  if (!channel) return nullptr;
  channel->link = link;
  channel->hostSocket = hostSocket;
  channel->peerSocket = peerSocket;
  channel->serial = link ? link->nextSerial++ : 0;
  // Socket pair 0/0 is the transaction channel: it needs no open request, because open requests
  // themselves travel over it. Its send buffer is not allocated here but in
  // Dot4ChannelResetTransaction.
  if (hostSocket == 0 && peerSocket == 0) {
    channel->isOpen = true;
    channel->maxSendPacket = 64;
    channel->maxReceivePacket = 64;
  }
  return channel;
}

// Puts the transaction channel back to its starting state: 64-byte packets and one credit each
// way, with waiting packets dropped and held contexts released.
void Dot4ChannelResetTransaction(Dot4Channel* channel) {
  channel->isOpen = true;
  if (channel->openReply) Dot4SharedContextRelease(channel->openReply);
  channel->openReply = nullptr;
  channel->closePending = channel->grantPending = channel->creditRequestPending = false;
  // Released rather than ended, so these contexts are given no completion status, unlike in
  // Dot4ChannelDestroy.
  for (Dot4SharedContext* context : channel->writtenQueue)
    Dot4SharedContextRelease(context);
  channel->writtenQueue.clear();
  channel->maxSendPacket = 64;
  channel->sendCredit = 1;
  if (channel->sendBuffer.empty()) channel->sendBuffer.resize(64);
  channel->packetQueue.clear();
  if (channel->delivery) Dot4SharedContextRelease(channel->delivery);
  channel->delivery = nullptr;
  channel->maxReceivePacket = 64;
  channel->maxOutstanding = 1;
  channel->grantedCredit = 1;
  channel->pendingGrant = 0;
}

// Asks the printer to open the channel. Returns 25 for a missing argument and 17 while an earlier
// open is unanswered. The reference taken on openReply is held until the reply, a reset or the
// channel's destruction.
int Dot4ChannelRequestOpen(Dot4Channel* channel, const char* mode, Dot4SharedContext* openReply) {
  if (!mode || !openReply) return 25;
  if (channel->openReply) return 17;
  channel->openReply = Dot4SharedContextRetain(openReply);
  const bool write = std::strchr(mode, 'w') != nullptr, read = std::strchr(mode, 'r') != nullptr;
  // The largest size is proposed for each direction wanted and 0 for the other; the reply brings
  // the sizes that count. Mode "w" proposes 0xFFFF to the printer and 0 to the host, "rw" proposes
  // 0xFFFF both ways.
  const std::uint16_t toPeer = write ? 0xFFFF : 0, toHost = read ? 0xFFFF : 0, outstanding = write ? 0xFFFF : 0;
  Dot4LinkSendTransaction(channel->link,
                          TransactionPacket(1, {kOpenChannel, channel->hostSocket, channel->peerSocket, Hi(toPeer),
                                                Lo(toPeer), Hi(toHost), Lo(toHost), Hi(outstanding), Lo(outstanding)}));
  return 0;
}

// Settles the pending open. Returns 130 when none is pending and 133 for an unknown result, which
// leaves openReply in place so that it can still be answered later.
int Dot4ChannelOpenReply(Dot4Channel* channel, std::uint8_t result, std::uint16_t toPeer, std::uint16_t toHost,
                         std::uint16_t maxOutstanding, std::uint16_t credit) {
  Dot4SharedContext* reply = channel->openReply;
  if (!reply) return 130;
  switch (result) {
    case 4:
    case 5:
    case 6:
    case 9:
    case 12:
    case 13: {
      Dot4SharedContextLock(reply);
      Dot4SharedContextCall(reply, result, channel->ChannelId(), channel->maxReceivePacket - 6u,
                            channel->maxSendPacket - 6u);
      Dot4SharedContextUnlock(reply);
      Dot4SharedContextRelease(reply);
      channel->openReply = nullptr;
      // After result 6 the channel stays in the link, and with openReply cleared
      // Dot4ChannelRequestOpen can be called on it again. After the other refusals it is removed,
      // and nothing here touches it afterwards.
      if (result != 6) Dot4LinkRemoveChannel(channel->link, channel->hostSocket);
      return 0;
    }
    case 0:
      break;
    default:
      return 133;
  }
  // A packet holds at least its header: smaller sizes are taken as the header alone.
  channel->isOpen = true;
  channel->closePending = channel->grantPending = channel->creditRequestPending = false;
  // Without this lower bound, subtracting the six header bytes below and in Dot4ChannelWrite would
  // wrap to a huge size. An offer of 1024 leaves 1018 bytes of data, an offer of 4 is raised to 6
  // and leaves none.
  channel->maxSendPacket = toPeer < kHeaderSize ? kHeaderSize : toPeer;
  channel->maxReceivePacket = toHost < kHeaderSize ? kHeaderSize : toHost;
  channel->maxOutstanding = maxOutstanding;
  channel->sendCredit = credit;
  channel->grantedCredit = channel->pendingGrant = 0;
  // Sized to the largest packet that Dot4ChannelWrite lets through, so HandOver finds room for it.
  channel->sendBuffer.assign(channel->maxSendPacket, 0);
  Dot4SharedContextLock(reply);
  // The opener's callback returns, as an integer, the context that will receive the channel's
  // data; the channel takes its own reference on it.
  auto* delivery = reinterpret_cast<Dot4SharedContext*>(Dot4SharedContextCall(
      reply, 0, channel->ChannelId(), channel->maxReceivePacket - 6u, channel->maxSendPacket - 6u));
  if (channel->delivery) Dot4SharedContextRelease(channel->delivery);
  channel->delivery = Dot4SharedContextRetain(delivery);
  Dot4SharedContextUnlock(reply);
  Dot4SharedContextRelease(reply);
  channel->openReply = nullptr;
  if (channel->delivery) {
    Dot4SharedContextLock(channel->delivery);
    // The receiver's first answer is the printer's opening credit. It is only noted here;
    // Dot4ChannelOfferCredit sends it, as grantedCredit has just been set to 0.
    channel->pendingGrant = AskReceiver(channel->delivery);
    Dot4SharedContextUnlock(channel->delivery);
  }
  Dot4ChannelOfferCredit(channel);
  return 0;
}

// Starts a close; returns 18 when one is already under way. The delivery context goes at once, so
// data that still arrives is dropped by Dot4ChannelDeliver, but isOpen stays true until the
// printer replies.
int Dot4ChannelRequestClose(Dot4Channel* channel) {
  if (channel->closePending) return 18;
  if (channel->delivery) Dot4SharedContextRelease(channel->delivery);
  channel->delivery = nullptr;
  channel->closePending = true;
  Dot4LinkSendTransaction(channel->link,
                          TransactionPacket(1, {kCloseChannel, channel->hostSocket, channel->peerSocket}));
  return 0;
}

int Dot4ChannelCloseReply(Dot4Channel* channel, std::uint8_t result) {
  if (!channel->closePending) return 130;
  // Result 3 ends the pending close and leaves the channel open, though its delivery context is
  // already gone.
  if (result == 3) {
    channel->closePending = false;
    return 0;
  }
  // Result 8 is also what this code answers for a channel that is not open, so it counts as closed
  // just like 0.
  if (result == 0 || result == 8) {
    channel->closePending = false;
    channel->isOpen = false;
    Dot4LinkRemoveChannel(channel->link, channel->hostSocket);
    return 0;
  }
  return 133;
}

// Returns the result code for a close asked for by the printer: 8 when the channel is not open, 3
// for the transaction channel, which cannot be closed this way.
int Dot4ChannelPeerClose(Dot4Channel* channel) {
  if (!channel->isOpen) return 8;
  if (channel->IsTransaction()) return 3;
  channel->isOpen = false;
  Dot4LinkRemoveChannel(channel->link, channel->hostSocket);
  return 0;
}

int Dot4ChannelAddPeerCredit(Dot4Channel* channel, std::uint16_t amount) {
  if (!channel->isOpen) return 8;
  // Too much credit is refused whole, not cut to fit: 0xFFF0 held plus 0x20 offered gives 0x10010,
  // so 7 is returned and sendCredit stays at 0xFFF0.
  if (std::uint32_t(channel->sendCredit) + amount > kMaxCredit) return 7;
  channel->sendCredit = static_cast<std::uint16_t>(channel->sendCredit + amount);
  NoteCreditCame(channel);
  return 0;
}

// Answers a printer's request for credit with what the receiver offers beyond what is already
// granted. With 2 granted and an offer of 5, *granted becomes 3 and grantedCredit 5.
int Dot4ChannelGrantOnRequest(Dot4Channel* channel, std::uint16_t requested, std::uint16_t* granted) {
  *granted = 0;
  if (!channel->isOpen) return 8;
  // A grant already sent still needs pendingGrant for its reply, so the value must not be
  // overwritten now; the printer is told 0.
  if (channel->grantPending) return 0;
  channel->maxOutstanding = requested;
  if (!channel->delivery || Dot4SharedContextLock(channel->delivery) != 0) return 0;
  channel->pendingGrant = AskReceiver(channel->delivery);
  if (channel->pendingGrant > channel->grantedCredit) {
    auto difference = static_cast<std::uint16_t>(channel->pendingGrant - channel->grantedCredit);
    if (std::uint32_t(channel->grantedCredit) + difference <= kMaxCredit) {
      *granted = difference;
      channel->grantedCredit = static_cast<std::uint16_t>(channel->grantedCredit + difference);
      channel->pendingGrant = 0;
    }
  }
  Dot4SharedContextUnlock(channel->delivery);
  return 0;
}

// Completes the grant sent by Dot4ChannelOfferCredit. The amount is assigned, not added, because
// such a grant is sent only when grantedCredit is 0.
int Dot4ChannelCreditReply(Dot4Channel* channel, std::uint8_t result) {
  if (!channel->grantPending) return 130;
  channel->grantPending = false;
  if (result == 0 || result == 7 || result == 8) {
    channel->grantedCredit = channel->pendingGrant;
    channel->pendingGrant = 0;
    return 0;
  }
  return 133;
}

// The pending flag is cleared whatever the result. NoteCreditAnswer runs last because it judges by
// sendCredit after any new credit has been added.
int Dot4ChannelCreditRequestReply(Dot4Channel* channel, std::uint8_t result, std::uint16_t credit) {
  if (!channel->creditRequestPending) return 130;
  channel->creditRequestPending = false;
  int code = 133;
  if (result == 8 || result == 14) code = 0;
  if (result == 0) code = Dot4ChannelAddSendCredit(channel, credit);
  NoteCreditAnswer(channel);
  return code;
}

// Tests a received packet without changing any state: 132 for a channel that is not open, 131 for
// a packet over the agreed size, 129 for one sent without credit.
int Dot4ChannelCheckIncoming(Dot4Channel* channel, const std::uint8_t* packet) {
  if (!channel->isOpen) return 132;
  if (PacketLength(packet) > channel->maxReceivePacket) return 131;
  if (channel->grantedCredit > 0) return 0;
  if (channel->IsTransaction() && PacketLength(packet) > kHeaderSize) {
    std::uint8_t command = packet[kHeaderSize];
    // These commands pass without credit. The test is for equality, so a reply with further
    // command bits, such as kReply with kCredit, is not exempt.
    if (command == kInit || command == kError || command == kReply) return 0;
  }
  return 129;
}

// Takes n from the printer's credit. When less is left, the count drops to 0 and 3 is returned: 1
// granted and 2 to consume gives 0.
int Dot4ChannelConsumeGrant(Dot4Channel* channel, std::uint16_t n) {
  if (channel->grantedCredit < n) {
    channel->grantedCredit = 0;
    return 3;
  }
  channel->grantedCredit = static_cast<std::uint16_t>(channel->grantedCredit - n);
  return 0;
}

// Unlike Dot4ChannelAddPeerCredit, this reports overflow as 134 and leaves the retry state to the
// caller.
int Dot4ChannelAddSendCredit(Dot4Channel* channel, std::uint16_t n) {
  if (std::uint32_t(channel->sendCredit) + n > kMaxCredit) return 134;
  channel->sendCredit = static_cast<std::uint16_t>(channel->sendCredit + n);
  return 0;
}

// Passes received data to the receiver in pieces no larger than its buffer: 250 bytes into a
// capacity of 100 make calls of 100, 100 and 50. The answer to the last call becomes the next
// grant.
void Dot4ChannelDeliver(Dot4Channel* channel, const std::uint8_t* payload, std::size_t size, std::uint8_t control) {
  Dot4SharedContext* delivery = channel->delivery;
  if (!delivery || Dot4SharedContextLock(delivery) != 0) return;
  std::uintptr_t answer = 0;
  bool called = false;
  // With a capacity of 0 each piece would be empty and the loop would never advance.
  if (delivery->capacity > 0) {
    for (std::size_t done = 0; done < size;) {
      std::size_t piece = size - done < delivery->capacity ? size - done : delivery->capacity;
      std::memcpy(delivery->data, payload + done, piece);
      delivery->length = static_cast<std::uint32_t>(piece);
      answer = Dot4SharedContextCall(delivery, 0, control, 0, 0, &called);
      done += piece;
    }
  }
  delivery->length = 0;
  Dot4SharedContextUnlock(delivery);
  // While a grant is unanswered, pendingGrant holds the amount sent, which Dot4ChannelCreditReply
  // will copy. Without a call there is no answer, and the old value stays.
  if (!channel->grantPending && called) channel->pendingGrant = static_cast<std::uint16_t>(answer);
}

// Sends the printer a new grant once its credit is used up, asking the receiver first if no amount
// is noted. When the receiver answers 0 nothing is sent, and the next call asks again.
void Dot4ChannelOfferCredit(Dot4Channel* channel) {
  if (!channel->isOpen || channel->closePending || channel->grantPending) return;
  if (channel->grantedCredit == 0 && channel->pendingGrant == 0 && channel->delivery &&
      Dot4SharedContextLock(channel->delivery) == 0) {
    channel->pendingGrant = AskReceiver(channel->delivery);
    Dot4SharedContextUnlock(channel->delivery);
  }
  if (channel->grantedCredit == 0 && channel->pendingGrant != 0) {
    channel->grantPending = true;
    Dot4LinkSendTransaction(channel->link,
                            TransactionPacket(1, {kCredit, channel->hostSocket, channel->peerSocket,
                                                  Hi(channel->pendingGrant), Lo(channel->pendingGrant)}));
  }
}

void Dot4ChannelRequestCredit(Dot4Channel* channel) {
  if (CreditRequestDue(channel)) SendCreditRequest(channel);
}

// Sends one block as one packet, never splitting it, and keeps a reference on the context for
// Dot4ChannelWriteDone. A return of 0 means accepted; the packet may still be waiting for credit.
int Dot4ChannelWrite(Dot4Channel* channel, Dot4SharedContext* context) {
  if (!channel || !context) return 25;
  if (channel->IsTransaction()) return 21;
  if (channel->maxSendPacket == 0) return 22;
  if (channel->closePending) return 8;
  if (Dot4SharedContextLock(context) != 0) return 25;
  // With a maxSendPacket of 1024, a block of 1018 bytes passes and one of 1019 returns 131.
  if (context->length > channel->maxSendPacket - kHeaderSize) {
    Dot4SharedContextUnlock(context);
    return 131;
  }
  Packet packet = BuildPacket(channel->hostSocket, channel->peerSocket, 0, context->data, context->length);
  Dot4SharedContextUnlock(context);
  Dot4SharedContextRetain(context);
  // Checked before the packet takes its credit, so a write that spends the last credit does not
  // ask for more; a later write or flush does.
  if (CreditRequestDue(channel)) SendCreditRequest(channel);
  Dot4ChannelSendPacket(channel, packet, false);
  channel->writtenQueue.push_back(context);
  return 0;
}

// Sends at once or queues. A forced packet passes both the queue and the credit count; on a
// channel that is not open the packet is dropped.
void Dot4ChannelSendPacket(Dot4Channel* channel, const Packet& packet, bool forced) {
  if (!channel->isOpen) return;
  // Even with credit in hand, a packet waits while others are queued, so that data keeps its
  // order.
  if ((channel->packetQueue.empty() && channel->sendCredit > 0) || forced) {
    if (!forced) {
      --channel->sendCredit;
      GrantOnTransaction(channel, packet.data());
    }
    // On failure the packet falls through to the queue below, where Dot4ChannelFlush tries it
    // again.
    if (HandOver(channel, packet.data(), packet.size())) return;
    ReturnCredit(channel);
  }
  // Replies on the transaction channel go ahead of the commands waiting there.
  if (channel->IsTransaction() && packet.size() > kHeaderSize && packet[kHeaderSize] >= kReply) {
    channel->packetQueue.push_front(packet);
  } else {
    channel->packetQueue.push_back(packet);
  }
}

// Sends queued packets while credit lasts, first asking for credit if a data channel has packets
// waiting and none to spend. A pending close stops it.
void Dot4ChannelFlush(Dot4Channel* channel) {
  if (!channel->isOpen || channel->closePending) return;
  if (channel->hostSocket != 0 && channel->peerSocket != 0 && !channel->packetQueue.empty() &&
      CreditRequestDue(channel)) {
    SendCreditRequest(channel);
  }
  while (channel->sendCredit > 0 && !channel->packetQueue.empty()) {
    const Packet& head = channel->packetQueue.front();
    --channel->sendCredit;
    GrantOnTransaction(channel, head.data());
    // The packet leaves the queue only after the hand-over succeeds, so a failure keeps it first
    // in line. head refers into the queue and must not be used after the pop.
    if (!HandOver(channel, head.data(), head.size())) {
      ReturnCredit(channel);
      return;
    }
    channel->packetQueue.pop_front();
  }
}

// Writes are matched to contexts purely by order, the oldest first, so completions must arrive in
// the order of the writes. An empty queue is ignored.
void Dot4ChannelWriteDone(Dot4Channel* channel, int status) {
  if (channel->writtenQueue.empty()) return;
  Dot4SharedContext* context = channel->writtenQueue.front();
  // Removed before it is ended, so the queue is already consistent if ending the context leads
  // back into this channel.
  channel->writtenQueue.pop_front();
  Dot4SharedContextEnd(context, static_cast<std::uint32_t>(status));
}

// Ends whatever is still waiting on the channel: a pending open is answered with 5, and written
// blocks and the delivery context end with 15. Null is accepted.
void Dot4ChannelDestroy(Dot4Channel* channel) {
  if (!channel) return;
  // A channel destroyed before its sizes are agreed may hold less than a header's six bytes; the
  // test reports 0 instead of a wrapped value.
  const std::uintptr_t sizes[] = {channel->maxReceivePacket > 6 ? channel->maxReceivePacket - 6u : 0u,
                                  channel->maxSendPacket > 6 ? channel->maxSendPacket - 6u : 0u};
  if (Dot4SharedContext* reply = channel->openReply) {
    Dot4SharedContextLock(reply);
    Dot4SharedContextCall(reply, 5, channel->ChannelId(), sizes[0], sizes[1]);
    Dot4SharedContextUnlock(reply);
    Dot4SharedContextRelease(reply);
  }
  for (Dot4SharedContext* context : channel->writtenQueue)
    Dot4SharedContextEnd(context, 15);
  Dot4SharedContextEnd(channel->delivery, 15);
  delete channel;
}

}  // namespace dot4
