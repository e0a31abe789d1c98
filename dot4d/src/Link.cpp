/*
 * Cuts the bytes read from the transport into packets and acts on each one. A read appends to
 * receiveBuffer, Dot4LinkReceived takes whole packets off its front, and Dot4LinkProcessPacket
 * delivers channel data or passes socket 0 traffic to Dot4LinkDispatch, whose answers go out on
 * channel 0. Another read is then started, except after a transport failure or a reset. Until an
 * init reply with result 0 sets isReady, only init traffic is dispatched and no channel can be
 * opened.
 */
#include "Link.h"

#include "Engine.h"

#include <cstring>
#include <new>

namespace dot4 {
namespace {

Dot4Channel* ChannelAt(Dot4Link* link, std::uint8_t socket) { return link->channels[socket]; }

// A row of the dispatch table: the packet's length and credit byte as the
// command needs them, control 0.
bool Shape(const std::uint8_t* p, std::uint16_t minLength, std::uint16_t maxLength, std::uint8_t credit) {
  // Lengths count the 6-byte header: 8 means a command byte and one argument byte. Fixed-size
  // commands pass the same number as minimum and maximum.
  std::uint16_t length = PacketLength(p);
  return length >= minLength && length <= maxLength && p[4] == credit && p[5] == 0;
}

// Result 0 makes the link ready, 1 or 11 ends the wait without readiness, and anything else but 2
// is error 133. A reply nobody waits for is 130.
int InitReply(Dot4Link* link, std::uint8_t result) {
  if (!link->awaitingInit) return 130;
  if (result == 0) {
    link->isReady = true;
    link->awaitingInit = false;
    // Channels and names from before the init are dropped before the registry is built anew.
    // Socket 0 is skipped because it carries this very conversation.
    for (int socket = 1; socket < 256; ++socket) {
      if (link->channels[socket]) Dot4LinkRemoveChannel(link, static_cast<std::uint8_t>(socket));
      link->serviceNames[socket].reset();
    }
    link->querySocket = 0;
    Dot4EngineStartRegistry(link);
    return kHandledQuietly;
  }
  if (result == 1 || result == 11) {
    link->awaitingInit = false;
    return kHandledQuietly;
  }
  // awaitingInit stays set here, so a later init reply is still accepted.
  if (result == 2) return kHandledQuietly;
  return 133;
}

}  // namespace

Dot4Link* Dot4LinkCreate(Dot4Engine* engine) {
  auto* link = new (std::nothrow) Dot4Link;
  if (!link) return nullptr;
  link->engine = engine;
  try {
    // Sized once for the largest 16-bit packet length, so any packet fits and the storage does not
    // move under a pending read.
    link->receiveBuffer.resize(kMaxPacket);
  } catch (const std::bad_alloc&) {
    delete link;
    return nullptr;
  }
  link->channels[0] = Dot4ChannelCreate(link, 0, 0);
  if (!link->channels[0]) {
    delete link;
    return nullptr;
  }
  return link;
}

void Dot4LinkClear(Dot4Link* link) {
  if (link->transport) Dot4TransportClose(link->transport);
  link->transport = nullptr;
  link->isReady = link->awaitingInit = link->exitPending = link->buildingRegistry = false;
  link->querySocket = 0;
  if (link->serviceMap) Dot4SharedContextRelease(link->serviceMap);
  link->serviceMap = nullptr;
  for (auto& name : link->serviceNames)
    name.reset();
  // Starts at 0, so the transaction channel goes too; while slot 0 is empty,
  // Dot4LinkSendTransaction sends nothing.
  for (int socket = 0; socket <= link->highestSocket; ++socket) {
    Dot4ChannelDestroy(link->channels[socket]);
    link->channels[socket] = nullptr;
  }
  link->highestSocket = 0;
  link->creditCursor = 0;
}

void Dot4LinkDestroy(Dot4Link* link) {
  if (!link) return;
  Dot4LinkClear(link);
  delete link;
}

// Reads in behind the receiveCount bytes already held, so a partial packet is completed in place.
// A failure stops the engine and returns 15 when not attached, otherwise 127.
int Dot4LinkStartRead(Dot4Link* link) {
  int code = Dot4TransportRead(link->transport, link->receiveBuffer.data() + link->receiveCount,
                               kMaxPacket - link->receiveCount, link);
  if (code == kTransportOK) return 0;
  Dot4StopEngine();
  return code == kTransportNotAttached ? 15 : 127;
}

void Dot4LinkReceived(void* reference, int status, std::size_t count) {
  auto* link = static_cast<Dot4Link*>(reference);
  if (status != 0) {
    Dot4StopEngine();
    return;
  }
  // Before an init is under way the bytes are discarded: receiveCount is not advanced, so the next
  // read overwrites them.
  if (!link->isReady && !link->awaitingInit) {
    Dot4LinkStartRead(link);
    return;
  }
  std::uint8_t* buffer = link->receiveBuffer.data();
  // While the init reply is awaited, a first chunk that cannot begin one is dropped whole: shorter
  // than a header, not for socket 0, or claiming over 64 bytes. The real reply is 9 bytes long and
  // passes.
  if (link->awaitingInit && link->receiveCount == 0 &&
      (count < kHeaderSize || buffer[0] != 0 || PacketLength(buffer) > 64)) {
    Dot4LinkStartRead(link);
    return;
  }
  std::size_t total = link->receiveCount + count;
  link->receiveCount = static_cast<std::uint16_t>(total > kMaxPacket ? kMaxPacket : total);
  // The length field is trusted only once all 6 header bytes are there. With 6 bytes held and a
  // length of 9, the next read brings the remaining 3.
  if (link->receiveCount <= 5 || link->receiveCount < PacketLength(buffer)) {
    Dot4LinkStartRead(link);
    return;
  }
  // Every complete packet buffered is processed now: a stream transport
  // brings no empty completion that would pick up the rest later.
  while (link->receiveCount > 5 && link->receiveCount >= PacketLength(buffer)) {
    int code = Dot4LinkProcessPacket(link, buffer);
    if (code == kLinkReset) return;
    // After 128 the packet boundaries are in doubt, and a length of 0 would never advance the
    // loop, so everything buffered is dropped.
    if (code == 128) {
      link->receiveCount = 0;
    } else {
      std::size_t used = PacketLength(buffer);
      // With 20 bytes held and a 9-byte packet done, the other 11 move to the front; the ranges
      // can overlap, hence memmove.
      std::memmove(buffer, buffer + used, link->receiveCount - used);
      link->receiveCount = static_cast<std::uint16_t>(link->receiveCount - used);
    }
  }
  Dot4LinkStartRead(link);
}

// The reference is a serial and not a pointer, so a completion for a channel destroyed in the
// meantime matches nothing and is ignored.
void Dot4LinkWriteDone(void* reference, int status) {
  Dot4Link* link = Dot4EngineLink();
  if (!link) return;
  auto serial = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reference));
  for (Dot4Channel* channel : link->channels) {
    if (channel && channel->serial == serial) {
      Dot4ChannelWriteDone(channel, status);
      return;
    }
  }
}

int Dot4LinkProcessPacket(Dot4Link* link, const std::uint8_t* packet) {
  // A length that does not even cover the header resets the link during init; later it is reported
  // to the peer as 128.
  if (PacketLength(packet) <= 5) {
    if (link->awaitingInit) {
      Dot4EngineResetLink();
      return kLinkReset;
    }
    if (link->isReady) Dot4LinkSendError(link, packet[0], packet[1], 128);
    return 128;
  }
  const std::uint8_t psid = packet[0], ssid = packet[1];
  Dot4Channel* channel = ChannelAt(link, psid);
  int code = channel ? Dot4ChannelCheckIncoming(channel, packet) : 132;
  if (code == 0) {
    // Socket 0 pairs only with socket 0: a packet with just one of the two zero is malformed.
    if (psid != 0) {
      if (ssid == 0) {
        code = 128;
      } else if (!link->isReady) {
        code = kDataBeforeReady;
      } else {
        Dot4ChannelDeliver(channel, packet + kHeaderSize, PacketLength(packet) - kHeaderSize, packet[5]);
      }
    } else if (ssid != 0) {
      code = 128;
    } else {
      code = Dot4LinkDispatch(link, packet);
      // During registry building a misshapen open-channel packet makes the link ask for
      // querySocket's name again, or ends the building at 255. Clearing the code keeps the error
      // packet from going out and the buffer from being dropped.
      if (code == 128 && link->buildingRegistry && packet[kHeaderSize] == kOpenChannel) {
        if (link->querySocket >= 255) {
          link->buildingRegistry = false;
        } else {
          Dot4LinkSendTransaction(link, TransactionPacket(1, {kGetServiceName, link->querySocket}));
        }
        code = 0;
      }
      // The dispatcher may have replaced the channel table's records.
      channel = ChannelAt(link, 0);
    }
    if (code == kHandled) {
      // Handling the packet may have removed or replaced the channel, so credit is counted only if
      // the table still holds the same one. kHandledQuietly skips both this and the flush.
      if (Dot4Channel* same = ChannelAt(link, psid); same == channel && channel) {
        Dot4ChannelConsumeGrant(channel, 1);
        int credit = Dot4ChannelAddSendCredit(channel, packet[4]);
        if (credit != 0) code = credit;
        Dot4ChannelOfferCredit(channel);
      }
      Dot4LinkFlushAll(link);
    }
  }
  // Only codes from 128 up go to the peer; smaller ones just return to the caller.
  if (link->isReady && code != kHandled && code != kHandledQuietly && code != kDataBeforeReady && code >= 128) {
    Dot4LinkSendError(link, psid, ssid, static_cast<std::uint8_t>(code));
  }
  return code;
}

int Dot4LinkDispatch(Dot4Link* link, const std::uint8_t* p) {
  const std::uint8_t command = p[kHeaderSize];
  if (!link->isReady && command != kInit && command != kReply) return kDataBeforeReady;
  const std::uint16_t length = PacketLength(p);
  auto reply = [link](std::initializer_list<std::uint8_t> payload) {
    Dot4LinkSendTransaction(link, TransactionPacket(1, payload));
  };
  switch (command) {
    case kInit:
      // The result is 1 when the peer's revision equals kRevision and 2 otherwise; the reply names
      // kRevision either way.
      if (!Shape(p, 8, 8, 1)) return 128;
      Dot4LinkSendTransaction(
          link, TransactionPacket(1, {kReply | kInit, std::uint8_t(p[7] == kRevision ? 1 : 2), kRevision}), true);
      return kHandledQuietly;
    case kOpenChannel:
      if (!Shape(p, 15, 15, 1)) return 128;
      // No channel is created at the peer's wish: the answer carries result 9, echoes the six
      // argument bytes and ends in four zeros.
      reply({kReply | kOpenChannel, 9, p[7], p[8], p[9], p[10], p[11], p[12], 0, 0, 0, 0});
      return kHandled;
    case kCloseChannel: {
      // A misshapen close is still answered, with 0 for argument bytes beyond its length: at
      // length 8, p[7] is echoed and p[8] is not read.
      if (!Shape(p, 9, 9, 1)) {
        reply({kReply | kCloseChannel, 0, length > 7 ? p[7] : std::uint8_t(0), length > 8 ? p[8] : std::uint8_t(0)});
        return 128;
      }
      Dot4Channel* channel = ChannelAt(link, p[7]);
      int result = channel ? Dot4ChannelPeerClose(channel) : 8;
      reply({kReply | kCloseChannel, std::uint8_t(result), p[7], p[8]});
      return kHandled;
    }
    case kCredit: {
      if (!Shape(p, 11, 11, 1)) return 128;
      Dot4Channel* channel = ChannelAt(link, p[7]);
      int result = channel ? Dot4ChannelAddPeerCredit(channel, Get16(p + 9)) : 8;
      reply({kReply | kCredit, std::uint8_t(result), p[7], p[8]});
      return kHandled;
    }
    case kCreditRequest: {
      if (!Shape(p, 11, 11, 1)) return 128;
      Dot4Channel* channel = ChannelAt(link, p[7]);
      std::uint16_t granted = 0;
      int result = 8;
      // A request for zero credit on the transaction channel gets 14; a socket without a channel
      // gets 8. Both report 0 granted.
      if (channel && p[7] == 0 && p[8] == 0 && Get16(p + 9) == 0) {
        result = 14;
      } else if (channel) {
        result = Dot4ChannelGrantOnRequest(channel, Get16(p + 9), &granted);
      }
      reply({kReply | kCreditRequest, std::uint8_t(result), p[7], p[8], Hi(granted), Lo(granted)});
      return kHandled;
    }
    case kExit:
      if (!Shape(p, 7, 7, 1)) return 128;
      Dot4StopEngine();
      return kHandled;
    case kGetSocketID:
      // 47 is the header, the command and a name of up to 40 bytes.
      if (!Shape(p, 8, 47, 1)) return 128;
      reply({kReply | kGetSocketID, 10, 0});
      return kHandled;
    case kGetServiceName:
      if (!Shape(p, 8, 8, 1)) return 128;
      reply({kReply | kGetServiceName, 10, 0});
      return kHandled;
    case kError:
      // Errors carry credit 0 and get no answer, so two ends cannot bounce errors back and forth.
      if (!Shape(p, 10, 10, 0)) return 128;
      return kHandledQuietly;
    case kReply | kInit:
      if (!Shape(p, 9, 9, 1)) return 128;
      return InitReply(link, p[7]);
    case kReply | kOpenChannel: {
      if (!Shape(p, 18, 18, 1)) return 128;
      // Replies hold the result in p[7] and this side's socket in p[8], which finds the channel
      // that asked.
      Dot4Channel* channel = ChannelAt(link, p[8]);
      if (!channel) return 130;
      return Dot4ChannelOpenReply(channel, p[7], Get16(p + 10), Get16(p + 12), Get16(p + 14), Get16(p + 16));
    }
    case kReply | kCloseChannel: {
      if (!Shape(p, 10, 10, 1)) return 128;
      Dot4Channel* channel = ChannelAt(link, p[8]);
      if (!channel) return 130;
      Dot4ChannelCloseReply(channel, p[7]);
      return kHandled;
    }
    case kReply | kCredit: {
      if (!Shape(p, 10, 10, 1)) return 128;
      Dot4Channel* channel = ChannelAt(link, p[8]);
      if (!channel) return 130;
      return Dot4ChannelCreditReply(channel, p[7]);
    }
    case kReply | kCreditRequest: {
      if (!Shape(p, 12, 12, 1)) return 128;
      Dot4Channel* channel = ChannelAt(link, p[8]);
      if (!channel) return 130;
      return Dot4ChannelCreditRequestReply(channel, p[7], Get16(p + 10));
    }
    case kReply | kExit:
      if (!Shape(p, 8, 8, 0)) return 128;
      return link->exitPending ? kHandled : 130;
    case kReply | kGetSocketID:
      if (!Shape(p, 10, 49, 1)) return 128;
      return kHandled;
    case kReply | kGetServiceName: {
      if (!Shape(p, 9, 49, 1)) return 128;
      // Shape guarantees at least 9, so this cannot go below zero; a length of 9 gives an empty
      // name.
      std::size_t size = length - 9u;
      if (size > 40) size = 40;
      std::string name(reinterpret_cast<const char*>(p + 9), size);
      name = name.c_str();  // a zero byte ends the name
      return Dot4EngineServiceNameReply(link, p[7], name);
    }
    default:
      return 135;
  }
}

void Dot4LinkFlushAll(Dot4Link* link) {
  for (Dot4Channel* channel : link->channels) {
    if (channel) Dot4ChannelFlush(channel);
  }
}

void Dot4LinkSendError(Dot4Link* link, std::uint8_t psid, std::uint8_t ssid, std::uint8_t code) {
  Dot4LinkSendTransaction(link, TransactionPacket(0, {kError, psid, ssid, code}), true);
}

void Dot4LinkSendTransaction(Dot4Link* link, const Packet& packet, bool forced) {
  if (link->channels[0]) Dot4ChannelSendPacket(link->channels[0], packet, forced);
}

// Takes the lowest free socket from 1 up to one past highestSocket: with 1 and 3 in use it picks
// 2, with 1 to 3 in use it picks 4. Returns 15 without a transport, 16 before readiness and 4 when
// no channel can be had.
int Dot4LinkOpenChannel(Dot4Link* link, std::uint8_t peerSocket, const char* mode, Dot4SharedContext* openReply) {
  if (!link->transport) return 15;
  if (!link->isReady) return 16;
  int slot = 1;
  while (slot < 256 && slot <= link->highestSocket + 1 && link->channels[slot])
    ++slot;
  if (slot >= 256 || slot > link->highestSocket + 1) return 4;
  Dot4Channel* channel = Dot4ChannelCreate(link, static_cast<std::uint8_t>(slot), peerSocket);
  if (!channel) return 4;
  // Entered in the table before the request goes out, because the open reply is matched through
  // this slot.
  link->channels[slot] = channel;
  if (slot > link->highestSocket) link->highestSocket = static_cast<std::uint16_t>(slot);
  return Dot4ChannelRequestOpen(channel, mode, openReply);
}

void Dot4LinkRemoveChannel(Dot4Link* link, std::uint8_t hostSocket) {
  Dot4ChannelDestroy(link->channels[hostSocket]);
  link->channels[hostSocket] = nullptr;
  // Lowers highestSocket past empty slots: with 1 and 3 open, removing 3 leaves 1.
  while (link->highestSocket > 0 && !link->channels[link->highestSocket])
    --link->highestSocket;
  if (link->creditCursor > link->highestSocket) link->creditCursor = 1;
}

}  // namespace dot4
