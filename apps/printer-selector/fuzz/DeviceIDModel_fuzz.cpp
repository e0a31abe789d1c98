// The texts the selector reads from printers and the print system: the
// model of a printer module's device-ID text (whatever the bytes, a piece of
// the text that follows "MODEL:" and holds no ";"); a swept printer's
// device-ID answer read as UTF-8 or Mac OS Roman (UTF-8 without NUL, within
// its bound); a Bonjour service name without the scheduler's percent escapes
// (UTF-8, never longer than the text).
#include <LaunchEvent/LaunchEvent.h>
#include <PrinterSelector/DriverModules.h>
#include <PrinterSelector/NetworkSweep.h>
#include <PrinterSelector/PrinterList.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> model = selector::ModelOfDeviceID(text);
    const std::size_t at = text.find("MODEL:");
    if (model.has_value() != (at != std::string_view::npos))
        std::abort();
    if (model && (model->find(';') != std::string::npos || text.substr(at + 6).substr(0, model->size()) != *model))
        std::abort();

    const std::string bytes(text);
    const std::optional<std::string> deviceID = selector::DeviceIDText(bytes);
    if (deviceID &&
        (deviceID->empty() || !launchevent::IsUTF8(*deviceID) || deviceID->find('\0') != std::string::npos ||
         deviceID->size() > 3 * selector::kMaxDeviceIDBytes))
        std::abort();
    if (!deviceID && !bytes.empty() && bytes[0] != '\0' && bytes.size() <= selector::kMaxDeviceIDBytes)
        std::abort();  // every short text that begins with a character is read

    const std::string service = selector::WithoutPercentEscapes(bytes);
    if (service.size() > bytes.size() || (service != bytes && !launchevent::IsUTF8(service)))
        std::abort();
    return 0;
}
