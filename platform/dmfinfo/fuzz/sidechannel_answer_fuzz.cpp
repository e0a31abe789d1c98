// Side-channel answers: any bytes, read for a buffer of any size up to the
// plug-in's 4096 bytes (or a length below 0), give a status the protocol
// knows; a refused answer
// leaves the buffer's length as it was and names no command, any other one
// hands out its command, its status and the data that came, within the
// buffer.
#include "DMFSideChannelMessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes size the buffer (the top bit: a length below 0,
  // which holds nothing); the rest is what the read gave.
  const int capacity = ((data[0] & 0x7F) << 8 | data[1]) % 4097;
  const int given = (data[0] & 0x80) != 0 ? -1 - capacity : capacity;
  const uint8_t* message = data + 2;
  const std::size_t count = size - 2;
  std::vector<char> buffer(static_cast<std::size_t>(capacity));
  int length = given;
  int command = -1;
  const cups_sc_status_t status = DMFReadSideChannelAnswer(message, count, command, buffer.data(), &length);
  if (status < CUPS_SC_STATUS_NONE || status > CUPS_SC_STATUS_NOT_IMPLEMENTED) std::abort();
  if (command == -1) {
    if ((status != CUPS_SC_STATUS_BAD_MESSAGE && status != CUPS_SC_STATUS_TOO_BIG) || length != given) std::abort();
    return 0;
  }
  if (length < 0 || length > std::max(given, 0)) std::abort();
  if (count < kSideChannelHeaderBytes || command != message[0] || status != message[1]) std::abort();
  if (static_cast<std::size_t>(length) != (static_cast<std::size_t>(message[2]) << 8 | message[3])) std::abort();
  if (length > 0 &&
      std::memcmp(buffer.data(), message + kSideChannelHeaderBytes, static_cast<std::size_t>(length)) != 0)
    std::abort();
  return 0;
}
