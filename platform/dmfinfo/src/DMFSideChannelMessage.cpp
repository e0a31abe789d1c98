/*
 * Builds the four-byte request and takes an answer apart, checking its lengths before any data is
 * copied.
 */
#include "DMFSideChannelMessage.h"

#include <cstring>

std::array<unsigned char, kSideChannelHeaderBytes> DMFSideChannelRequestBytes(cups_sc_command_t command) {
  return {static_cast<unsigned char>(command), static_cast<unsigned char>(CUPS_SC_STATUS_NONE), 0, 0};
}

cups_sc_status_t DMFReadSideChannelAnswer(const unsigned char* bytes, std::size_t count, int& command, char* data,
                                          int* length) {
  command = -1;
  // The count is tested first, so the header bytes are there to be read.
  if (count < kSideChannelHeaderBytes || bytes[1] > CUPS_SC_STATUS_NOT_IMPLEMENTED) return CUPS_SC_STATUS_BAD_MESSAGE;
  // Bytes 1 and 44 give 1 * 256 + 44 = 300.
  const std::size_t dataBytes = static_cast<std::size_t>(bytes[2]) << 8 | bytes[3];
  // No buffer, or a length below 0, holds nothing.
  const std::size_t capacity = data != nullptr && *length > 0 ? static_cast<std::size_t>(*length) : 0;
  if (dataBytes > capacity || dataBytes > count - kSideChannelHeaderBytes) return CUPS_SC_STATUS_TOO_BIG;
  // Set only after every check, so a refused message leaves -1.
  command = bytes[0];
  if (dataBytes != 0) std::memcpy(data, bytes + kSideChannelHeaderBytes, dataBytes);
  *length = static_cast<int>(dataBytes);
  return static_cast<cups_sc_status_t>(bytes[1]);
}
