// Whether a Bluetooth printer answers: the print system's Bluetooth backend
// run with "-idof" and the device address prints the printer's device ID.
#ifndef PRINTERSELECTOR_BLUETOOTHCHECK_H
#define PRINTERSELECTOR_BLUETOOTHCHECK_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace selector {

inline constexpr char kDefaultBluetoothBackend[] = "/usr/libexec/cups/backend/bluetooth";
// A backend that prints more than this on its standard output is given up;
// its standard error is read and dropped.
inline constexpr std::size_t kMaxBackendOutput = 64 * 1024;

// The backend's path: the application's "BluetoothBackendPath" preference
// when it is a non-empty text, else the default.
std::string BluetoothBackendPath();

struct BluetoothRun {
    std::string program;
    std::chrono::milliseconds timeout{3000};
};

// The text between "MDL:" and the next ";" of what the backend printed,
// read from both of its pipes while it runs; nothing when the program is
// not there, does not end within the time-out (it and what it started are
// then ended), prints too much, no "MDL:" field, or no ";" after it.
std::optional<std::string> BluetoothModel(const BluetoothRun& run, const std::string& deviceAddress);

// The "MDL:" field of a device-ID text, up to the next ";".
std::optional<std::string> DeviceIDModel(const std::string& text);

}  // namespace selector

#endif
