// AQLMPCLServer: the PDL command server of the QLM raster printers: every key
// of APCLServer and 13 more (born-on dates, sensor and quiet-mode switches,
// vertical flip, colour mode, RGB and KRGB raster formats, the dynamic
// counter request and two configuration commands): 72 keys.
#ifndef PDL_AQLMPCLSERVER_H
#define PDL_AQLMPCLSERVER_H

#include <pdl/APCLServer.h>

class AQLMPCLServer : public APCLServer {
protected:
    void RegisterGenerators() override;

    trvutils::ABuffer BornOnDateMobile(trvutils::AQVString const& key);
    trvutils::ABuffer BornOnDateLocal(trvutils::AQVString const& key);
    trvutils::ABuffer MediaSensorOnOff(trvutils::AQVString const& key);
    trvutils::ABuffer FlipVertical(trvutils::AQVString const& key);
    trvutils::ABuffer ColorMode(trvutils::AQVString const& key);
    trvutils::ABuffer RasterDataFormatKRGB(trvutils::AQVString const& key);
    trvutils::ABuffer DynamicDeviceInfoRequest(trvutils::AQVString const& key);
    trvutils::ABuffer QuietMode(trvutils::AQVString const& key);
};

// Adds "AQLMPCLServer" to the PDL-server registry.
void RegisterAQLMPCLServer();

#endif
