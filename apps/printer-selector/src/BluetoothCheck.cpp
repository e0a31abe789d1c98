#include "PrinterSelector/BluetoothCheck.h"

#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <unistd.h>

#include <posix/ChildProgram.h>

namespace selector {

std::string BluetoothBackendPath()
{
    TRVCFOwner<CFPropertyListRef> value(
        CFPreferencesCopyAppValue(CFSTR("BluetoothBackendPath"), kCFPreferencesCurrentApplication));
    if (value.get() && CFGetTypeID(value.get()) == CFStringGetTypeID()) {
        std::string path;
        if (cftext::CString(static_cast<CFStringRef>(value.get()), path) && !path.empty())
            return path;
    }
    return kDefaultBluetoothBackend;
}

std::optional<std::string> DeviceIDModel(const std::string& text)
{
    const std::size_t start = text.find("MDL:");
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t end = text.find(';', start + 4);
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(start + 4, end - start - 4);
}

std::optional<std::string> BluetoothModel(const BluetoothRun& run, const std::string& deviceAddress)
{
    if (run.program.empty() || access(run.program.c_str(), X_OK) != 0)
        return std::nullopt;
    const posix::ChildOutcome outcome =
        posix::RunChildProgram({run.program, {"-idof", deviceAddress}, run.timeout, kMaxBackendOutput});
    if (!outcome.ended)
        return std::nullopt;
    for (char c : outcome.output) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    }
    return DeviceIDModel(outcome.output);
}

}  // namespace selector
