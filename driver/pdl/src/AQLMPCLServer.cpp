/*
 * Adds a set of command generators on top of those of APCLServer. Each generator receives the key
 * it was asked for, works out parameters from the printer information, the job settings, the clock
 * or the server's parameters, and passes them with the key to Expand. Where a feature is checked
 * and found unsupported, the result is an empty buffer, so no command bytes are produced.
 */
#include "pdl/AQLMPCLServer.h"

#include "pdl/PDLClock.h"
#include "pdl/PDLServerRegistry.h"

#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

// Keeps the low eight bits and yields one raw byte, so 2 becomes 0x02 and not the character 2.
ABuffer QLMByte(long long value)
{
    return APDLServer::ToParameter(static_cast<std::uint8_t>(value & 0xFF));
}

// Grayscale mode to the printer's one-byte code; 1 for any other mode.
int GrayscaleModeCode(std::string const& mode)
{
    static std::map<std::string, int> const codes = {
        {"high-quality", 1},
        {"black-only", 2},
        {"photocopy-fax", 3},
    };
    auto found = codes.find(mode);
    return found != codes.end() ? found->second : 1;
}

}  // namespace

void AQLMPCLServer::RegisterGenerators()
{
    APCLServer::RegisterGenerators();
    using S = AQLMPCLServer;
    Register<S>("pdl-born-on-date-mobile", &S::BornOnDateMobile);
    Register<S>("pdl-born-on-date-local", &S::BornOnDateLocal);
    Register<S>("pdl-media-sensor-on-off", &S::MediaSensorOnOff);
    // Both sensor keys can share one method because it builds the names of its on and off
    // templates from the key it receives.
    Register<S>("pdl-media-sensor-ulvarn-on-off", &S::MediaSensorOnOff);
    Register<S>("pdl-flip-vertical", &S::FlipVertical);
    Register<S>("pdl-color-mode", &S::ColorMode);
    Register<S>("pdl-raster-data-format-krgb", &S::RasterDataFormatKRGB);
    // The same two words as the Borrane RGB format.
    Register<S>("pdl-raster-data-format-rgb", &S::RasterDataFormatBorraneRGB);
    Register<S>("pdl-dynamic-device-info-request-start", &S::Template);
    Register<S>("pdl-dynamic-device-info-request", &S::DynamicDeviceInfoRequest);
    Register<S>("pdl-quiet-mode", &S::QuietMode);
    Register<S>("pdl-dask-configuration-command1", &S::Template);
    Register<S>("pdl-dask-configuration-command2", &S::Template);
}

ABuffer AQLMPCLServer::BornOnDateMobile(AQVString const& key)
{
    if (!PrinterInfo()->SupportsBornOnDate())
        return ABuffer();
    char text[32];
    // Seconds as at least eight lowercase hex digits, padded with zeros: 1700000000 becomes
    // 6553f100.
    int n = std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(PDLClockNow()));
    return Expand(key, {ABuffer(text, static_cast<std::size_t>(n))});
}

ABuffer AQLMPCLServer::BornOnDateLocal(AQVString const& key)
{
    if (!PrinterInfo()->SupportsBornOnDate())
        return ABuffer();
    std::tm const t = LocalTimeNow();
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; 5 March 2024, 09:07 becomes
    // 202403050907.
    int n = std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                          t.tm_hour, t.tm_min);
    return Expand(key, {ABuffer(text, static_cast<std::size_t>(n))});
}

ABuffer AQLMPCLServer::MediaSensorOnOff(AQVString const& key)
{
    if (!PrinterInfo()->SupportsAutoWidthSensor())
        return ABuffer();
    // The suffix goes after the whole key, so pdl-media-sensor-on-off looks up
    // pdl-media-sensor-on-off-on or pdl-media-sensor-on-off-off.
    std::string const sub = UTF8Text(key) + (JobSettings()->GetMediaWidthSensor() ? "-on" : "-off");
    return Expand(key, {TemplateOf(sub.c_str())});
}

ABuffer AQLMPCLServer::FlipVertical(AQVString const& key)
{
    return Expand(key, {QLMByte(0)});
}

ABuffer AQLMPCLServer::ColorMode(AQVString const& key)
{
    // Colour is code 0 and the grayscale mode is then not read; otherwise black-only, for example,
    // gives 2.
    int const code =
        JobSettings()->IsColorColorMode() ? 0 : GrayscaleModeCode(UTF8Text(JobSettings()->GetGrayscaleMode()));
    return Expand(key, {QLMByte(code)});
}

ABuffer AQLMPCLServer::RasterDataFormatKRGB(AQVString const& key)
{
    PDLParameters words = ConverterResolutionWords();
    // Repeats the first two words at the end, so words A and B become A, B, A, B; at least two
    // must be there.
    words.push_back(words[0]);
    words.push_back(words[1]);
    return Expand(key, words);
}

ABuffer AQLMPCLServer::DynamicDeviceInfoRequest(AQVString const& key)
{
    if (!PrinterInfo()->SupportsDynamicCounters())
        return ABuffer();
    long long value = 0;
    try {
        GetParameters().GetData(AQVString("DynamicCounterValue"), &value);
    } catch (trvutils::AQVNotFoundException const&) {
        // Same exception type, so callers catch it as before, but the message now names the
        // request that needed the value.
        throw trvutils::AQVNotFoundException("No DynamicCounterValue parameter for the device information request");
    }
    auto const counter = static_cast<std::uint8_t>(value & 0xFF);
    // Only these four counter values yield a request; 300, cut to 44 by the mask, gives an empty
    // buffer.
    if (counter != 0 && counter != 200 && counter != 201 && counter != 202)
        return ABuffer();
    // The uint8_t type selects the raw-byte overload: 200 is sent as 0xC8, not as three digits.
    return Expand(key, {ToParameter(counter)});
}

ABuffer AQLMPCLServer::QuietMode(AQVString const& key)
{
    if (!JobSettings()->GetQuietModeSupport())
        return ABuffer();
    return Expand(key, {TemplateOf(JobSettings()->GetQuietMode() ? "pdl-quiet-mode-on" : "pdl-quiet-mode-off")});
}

void RegisterAQLMPCLServer()
{
    RegisterPDLServerClass("AQLMPCLServer",
                           [] { return static_cast<IPDLServer*>(ASharedObject<AQLMPCLServer>::Create()); });
}
