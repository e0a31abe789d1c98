// The report an outside debug utility may ask the running utility
// application for: the device ID of the active window's device and its
// fields. The request and the answer travel over the application's
// per-user socket folder (LaunchEvent/EventSocket.h), at the socket of the
// bundle identifier with ".debug" appended; only processes of the same user
// are answered.
#ifndef TRV_KLDCOMMONLIB_KLDDEBUGREPORT_H
#define TRV_KLDCOMMONLIB_KLDDEBUGREPORT_H

#include <LaunchEvent/EventSocket.h>
#include <LaunchEvent/LaunchEvent.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

// The events: a request (no parameters read) and the answer, whose text
// is its "data" parameter.
inline constexpr std::string_view kKLDDebugUtilityEventClass = "KLDd";
inline constexpr std::string_view kKLDDebugUtilityRequest = "dreq";
inline constexpr std::string_view kKLDDebugUtilityResponse = "drsp";
inline constexpr std::string_view kKLDDebugUtilityDataKeyword = "data";

// The report for a device with that device ID; none when there is no
// device (no active window) or it cannot be reached. In a device ID that is
// not UTF-8 every byte above ASCII stands as "?"; one longer than
// kKLDDebugReportMaxDeviceIDBytes is cut there, so that the answer always
// fits one event. The printer's controls (the C0 and C1 controls, DEL, the
// text direction's marks and overrides) stand as visible escapes, "\x1B"
// or "\u202E", and a backslash as "\\": the lines of the report are its
// own. A report longer than kKLDDebugReportMaxBytes (escapes take room) is
// cut there.
inline constexpr std::size_t kKLDDebugReportMaxDeviceIDBytes = 16 * 1024;
inline constexpr std::size_t kKLDDebugReportMaxBytes = 60 * 1024;
KLD_EXPORT std::string KLDDebugReportText(const std::optional<std::string>& deviceID);

// Whether the event is a debug report request.
KLD_EXPORT bool KLDIsDebugUtilityRequest(const launchevent::Event& event);

class KLD_EXPORT KLDDebugUtilityListener {
public:
    // Gives the device ID of the active window's device, asked on the
    // thread that services the socket (the main thread).
    using DeviceIDSource = std::function<std::optional<std::string>()>;

    explicit KLDDebugUtilityListener(DeviceIDSource source) : source_(std::move(source)) {}

    // Listens at the bundle's debug socket; false when it cannot.
    bool startListening(std::string_view bundleIdentifier);
    void stopListening() { socket_.reset(); }
    bool isListening() const { return socket_.has_value(); }
    // Readable while an asker waits (-1 when not listening).
    int descriptor() const { return socket_ ? socket_->Descriptor() : -1; }
    // Takes the request waiting at the socket, if any, and answers it;
    // true when an answer went out.
    bool serviceSocket();

private:
    DeviceIDSource source_;
    std::optional<launchevent::Listener> socket_;
};

// The debug socket of a bundle; empty for an invalid identifier.
KLD_EXPORT std::string KLDDebugUtilitySocketPath(std::string_view bundleIdentifier);

// The asking side: the report of this user's running application at the
// socket, or none.
KLD_EXPORT std::optional<std::string> KLDRequestDebugReport(const std::string& socketPath, int timeoutMs);

}  // namespace kld

#endif
