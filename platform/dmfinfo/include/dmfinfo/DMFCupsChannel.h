// The filter's side of the CUPS channels, as libcups's functions speak
// them, without libcups: the back channel on descriptor 3 and the side
// channel on descriptor 4, used only when CUPS set them up for this process.
// The device-management plug-in, the command filter and the driver's data
// layer speak them through this library. CUPS has one side channel per
// process, so every side-channel request of a copy of the library goes
// through DMFSideChannelRequest and its one lock.
#ifndef TRV_DMFINFO_DMFCUPSCHANNEL_H
#define TRV_DMFINFO_DMFCUPSCHANNEL_H

#include <cups/sidechannel.h>

#include <sys/types.h>

#include <cstddef>

// Whether descriptor 3 is a pipe or socket and descriptor 4 a socket, as a
// filter or backend started by CUPS has them.
bool DMFCupsChannelsPresent();

// A side-channel request to the backend (command, answer and statuses as
// cupsSideChannelDoRequest has them) under the process's side-channel
// lock; CUPS_SC_STATUS_NOT_IMPLEMENTED without the CUPS descriptors. A
// backend that is gone fails the request; SIGPIPE is not raised.
cups_sc_status_t DMFSideChannelRequest(cups_sc_command_t command, char* data, int* length, double timeout);

// Reads the back channel: bytes read, 0 when nothing came within the
// time-out or the back channel ended, -1 on failure or without the CUPS
// descriptors.
ssize_t DMFBackChannelRead(char* buffer, std::size_t capacity, double timeout);

// Reads the back channel on descriptor 3 as cupsBackChannelRead does, for
// a process that has the CUPS descriptors: the bytes read, 0 when the back
// channel ended, -1 with errno EAGAIN when nothing came within the
// time-out, -1 with the read's errno when it fails (a descriptor that is not
// open fails at once).
ssize_t DMFCupsBackChannelRead(char* buffer, std::size_t capacity, double timeout);

// The printer-state name of a CUPS_SC_CMD_GET_STATE answer.
const char* DMFPrinterStateName(unsigned char state);

#endif
