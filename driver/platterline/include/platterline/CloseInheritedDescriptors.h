// What a program of the driver does first with the descriptors the
// scheduler leaves open to it.
#ifndef PLATTERLINE_CLOSEINHERITEDDESCRIPTORS_H
#define PLATTERLINE_CLOSEINHERITEDDESCRIPTORS_H

// Closes descriptors 5 to 127 but `keep` (0 to 4 are standard input, output
// and error and the CUPS back and side channels) and writes
// "DEBUG: fd <n> was open" to standard error for each that was open. A
// standard descriptor that is closed is held by /dev/null opened for the
// other direction, so that it still fails every read and write.
void CloseInheritedDescriptors(int keep = -1);

#endif
