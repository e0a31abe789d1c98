// Device IDs through the status strip's decoding with the disc printer's
// family: any bytes give a status or none, never a crash or a level out of
// 0 to 100.
#include <KLDTasks/KLDMonitor.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string id(reinterpret_cast<const char*>(data), size);
    const kld::KLDMonitorStatus status = kld::KLDDecodeDeviceStatus("ARev2Vers00DeviceStateParserFactory", id);
    for (const kld::KLDMonitorStatus::Supply& supply : status.supplies) {
        if (supply.percent < 0 || supply.percent > 100)
            std::abort();
    }
    if (!status.known && !status.supplies.empty())
        std::abort();
    return 0;
}
