// The CUPS side channel's messages, the filter's side of them: a message is
// its command, its status, the length of its data (two bytes, most
// significant first) and the data, at most 65535 bytes, written at once and
// read with one read of at most kSideChannelMessageBytes.
#ifndef TRV_DMFINFO_DMFSIDECHANNELMESSAGE_H
#define TRV_DMFINFO_DMFSIDECHANNELMESSAGE_H

#include <cups/sidechannel.h>

#include <array>
#include <cstddef>

constexpr std::size_t kSideChannelHeaderBytes = 4;
constexpr std::size_t kSideChannelMessageBytes = kSideChannelHeaderBytes + 65536;

// A request of `command` without data.
std::array<unsigned char, kSideChannelHeaderBytes> DMFSideChannelRequestBytes(cups_sc_command_t command);

// The answer in `bytes` (what one read gave): its command goes to
// `command` (any byte: not every one names a command), its data to `data`
// and the data's length to `*length`.
// Answers the message's status, or (`command` -1, `data` and
// `*length` left as they were) CUPS_SC_STATUS_BAD_MESSAGE for a message
// shorter than its header or with a status that names none,
// CUPS_SC_STATUS_TOO_BIG for data longer than `*length` or than the bytes
// that came.
cups_sc_status_t DMFReadSideChannelAnswer(const unsigned char* bytes, std::size_t count, int& command, char* data,
                                          int* length);

#endif
