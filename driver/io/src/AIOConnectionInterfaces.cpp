/*
 * Supplies the settings that differ between kinds of connection, on top of the shared read and
 * write code in AIODirectInterface. The base class calls back into these overrides: Open stores
 * GetIOTimeout in the parameters, failed transfers go through MapWriteError or MapReadError, and
 * ToDevice uses GetWriteTimeout when no other timeout was set. The buffer and trickle values are
 * meant for a buffering interface placed in front. Status reads mostly go through ReadDeviceID,
 * while AppleTalk has its own way.
 */
#include <io/AIOConnectionInterfaces.h>

#include <io/IIOStatusInterpreter.h>
#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

namespace {

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
constexpr std::uint64_t kLargestSpare = 9223372036854775807ULL;

// Codes that USB treats as a failed transfer in both directions; the callers replace them with the
// general write or read error.
bool IsUSBFailure(std::int32_t code)
{
    return code == 268435459 || code == -536870165 || code == -536870163;
}

}  // namespace

AIOUSBInterface::AIOUSBInterface(AConstructParam* parameter) : AIODirectInterface(parameter)
{
    // A nonzero stored timeout takes precedence over GetWriteTimeout in ToDevice.
    // DeliverCancelSignal can still shorten it later.
    SetWriteTimeout(kNoLimit);
}

std::uint64_t AIOUSBInterface::GetWriteTimeout() const
{
    return kNoLimit;
}
std::uint64_t AIOUSBInterface::GetSpareLimitA() const
{
    return kLargestSpare;
}
std::uint64_t AIOUSBInterface::GetIOTimeout() const
{
    return 20000000;
}

std::int32_t AIOUSBInterface::MapWriteError(std::int32_t code) const
{
    return IsUSBFailure(code) ? io::kIOWriteErr : code;
}

std::int32_t AIOUSBInterface::MapReadError(std::int32_t code) const
{
    // The condition covers both tests: -9787 is replaced for reads only, and MapWriteError passes
    // it on unchanged.
    return IsUSBFailure(code) || code == -9787 ? io::kIOReadMappedErr : code;
}

void AIOUSBInterface::ReadDeviceStatus(trvutils::AQVString& status)
{
    ReadDeviceID(status, "Interface not open in AIOUSBInterface::ReadDeviceStatus",
                 "PMIOGetAttributeProc failed in AIOUSBInterface::ReadDeviceID");
}

void AIOBluetoothInterface::ReadDeviceStatus(trvutils::AQVString& status)
{
    ReadDeviceID(status, "Interface not open in AIOBluetoothInterface::ReadDeviceStatus",
                 "PMIOGetAttributeProc failed in AIOBluetoothInterface::ReadDeviceID");
}

std::uint64_t AIOBluetoothInterface::GetIOTimeout() const
{
    return kNoLimit;
}

std::uint64_t AIOWendrelInterface::GetIOTimeout() const
{
    return 1800000000;
}

// Only -9780 is replaced here, so the USB codes above reach the caller as they are.
std::int32_t AIOWendrelInterface::MapWriteError(std::int32_t code) const
{
    return code == -9780 ? io::kIOWriteErr : code;
}

std::int32_t AIOWendrelInterface::MapReadError(std::int32_t code) const
{
    return code == -9780 ? io::kIOReadMappedErr : code;
}

std::uint64_t AIORendezvousInterface::GetWriteTimeout() const
{
    return kNoLimit;
}
std::uint64_t AIORendezvousInterface::GetSpareLimitA() const
{
    return kLargestSpare;
}
std::uint64_t AIORendezvousInterface::GetIOTimeout() const
{
    return 1800000000;
}

void AIORendezvousInterface::ReadDeviceStatus(trvutils::AQVString& status)
{
    ReadDeviceID(status, "Interface not open in AIORendezvousInterface::ReadDeviceStatus",
                 "PMIOGetAttributeProc failed in AIORendezvousInterface::ReadDeviceID");
}

std::uint64_t AIOAppleTalkInterface::GetWriteTimeout() const
{
    return kNoLimit;
}
std::uint64_t AIOAppleTalkInterface::GetSpareLimitA() const
{
    return 30;
}
std::uint64_t AIOAppleTalkInterface::GetSpareLimitB() const
{
    return 2396;
}
std::uint64_t AIOAppleTalkInterface::GetTrickleInterval() const
{
    return 60000000;
}
// AIOBufferedInterface::Open reads this together with the trickle interval and size. If no further
// writes come, 36 held-back bytes leave in 6 steps of 6, one step per interval.
std::uint32_t AIOAppleTalkInterface::GetHoldBackSize() const
{
    return 36;
}
std::uint32_t AIOAppleTalkInterface::GetTrickleSize() const
{
    return 6;
}
std::uint64_t AIOAppleTalkInterface::GetIOTimeout() const
{
    return kNoLimit;
}

std::int32_t AIOAppleTalkInterface::MapWriteError(std::int32_t code) const
{
    return code == -1 ? io::kIOWriteErr : code;
}

std::int32_t AIOAppleTalkInterface::MapReadError(std::int32_t code) const
{
    return code == -1 ? io::kIOReadMappedErr : code;
}

void AIOAppleTalkInterface::ReadDeviceStatus(trvutils::AQVString& status)
{
    // Filled first and assigned at the end, so that status keeps its old value on every failing
    // path.
    trvutils::AQVString text;
    try {
        GetBasicIO().GetStatus(text);
    } catch (trvutils::AQVException const& e) {
        std::int32_t const code = MapReadError(e.GetCode());
        IIOStatusInterpreter* interpreter = GetInterpreter();
        // Once the interpreter already holds an internal error, a mapped read error adds nothing
        // new, so the call returns quietly with status unchanged.
        if (interpreter != nullptr && interpreter->GetInternalError() != 0 && code == io::kIOReadMappedErr)
            return;
        io::ThrowIOError(code, "PMIOStatusProc failed in AIOAppleTalkInterface::ReadDeviceStatus");
    }
    status = text;
}
