// The filter's side of the CUPS channels on given descriptors (the
// process's own are 3 and 4: DMFCupsChannel.h).
#ifndef TRV_DMFINFO_DMFCHANNELIO_H
#define TRV_DMFINFO_DMFCHANNELIO_H

#include <cups/sidechannel.h>

#include <sys/types.h>

#include <cstddef>

// Sends a request of `command` on the side-channel socket `fd` and reads
// its answer into `data` (at most `*length` bytes; `*length` becomes the
// answer's length), each within `timeout` seconds (below 0: no limit).
// CUPS_SC_STATUS_TIMEOUT when the request cannot be sent or no answer comes
// within the time-out, CUPS_SC_STATUS_IO_ERROR when the read fails or the
// backend closed its end, CUPS_SC_STATUS_BAD_MESSAGE for an answer to
// another command; otherwise as DMFReadSideChannelAnswer.
cups_sc_status_t DMFSideChannelExchange(int fd, cups_sc_command_t command, char* data, int* length, double timeout);

// Reads what the back channel `fd` has, at most `capacity` bytes, waiting
// at most `timeout` seconds for it: the bytes read, 0 when the back channel
// ended, -1 with errno EAGAIN when nothing came (or the wait failed), -1
// with the read's errno when the read fails.
ssize_t DMFBackChannelReceive(int fd, char* buffer, std::size_t capacity, double timeout);

// Reads what the back channel `fd` has, at most `capacity` bytes, waiting
// at most `timeout` seconds for it: the bytes read, 0 when nothing came or
// the back channel ended, -1 when the read fails.
ssize_t DMFBackChannelReadFrom(int fd, char* buffer, std::size_t capacity, double timeout);

#endif
