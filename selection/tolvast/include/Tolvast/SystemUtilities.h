// Small services of the system: the running version, launching an
// application and finding a running one by its signature.
//
// A process is named by a serial number whose low half is its process ID
// (the high half is 0); {0, 0} names none. An application file is an
// application bundle (X.app, its program named by the "CFBundleExecutable"
// of Contents/Info.plist) or a program file; its signature is the bundle's
// "CFBundleSignature" (four characters).
#ifndef TOLVAST_SYSTEMUTILITIES_H
#define TOLVAST_SYSTEMUTILITIES_H

#include <cstdint>
#include <string>

namespace tolvast {

struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN = 0;
  std::uint32_t lowLongOfPSN = 0;
};

// The system version is 10.0 or later.
bool RunningInOSX();

// Starts the application in a session of its own, with no arguments and
// standard input from /dev/null; answers its serial number, or {0, 0} when
// it could not be started. The launch flags order the window server about
// and mean nothing here. The caller may wait for the process.
ProcessSerialNumber LaunchApp(const std::string& application, std::uint16_t launchFlags);

// Walks the running processes in process-ID order until one is the program
// of an application bundle with `signature` ('ABCD' as a 32-bit code);
// `psn` (may be null) gets its serial number, or {0, 0} when none runs.
bool ApplicationIsRunning(std::uint32_t signature, ProcessSerialNumber* psn);

}  // namespace tolvast

#endif
