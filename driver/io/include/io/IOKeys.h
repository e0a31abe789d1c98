// The names of the parameters an IO interface is opened with, as keys of
// the bucket they travel in, with the type each value is stored as.
#ifndef IO_IOKEYS_H
#define IO_IOKEYS_H

// trvutils::AQVString: the device URI (required).
inline constexpr char kIODeviceURIKey[] = "IODeviceURIKey";
// int: the descriptor the print data goes to (1 when absent).
inline constexpr char kIOStdOutFdKey[] = "IOStdOutFdKey";
// int: a descriptor that gets a copy of the print data (-1: none).
inline constexpr char kIOTeeOutFdKey[] = "IOTeeOutFdKey";
// EIOTypeValue: the data channel (kIOTypeUniCUPS when absent).
inline constexpr char kIOTypeKey[] = "IOTypeKey";
// unsigned long long: the interface's time-out.
inline constexpr char kIOTimeoutKey[] = "IOTimeout";

#endif
