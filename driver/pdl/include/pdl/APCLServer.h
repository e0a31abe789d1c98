// APCLServer: the PDL command server of the PCL/PJL printers: one generator
// for each of its 59 keys, which fills the key's template from the job
// settings, the printer information, the clock and the page parameters.
#ifndef PDL_APCLSERVER_H
#define PDL_APCLSERVER_H

#include <pdl/APDLServer.h>

#include <ctime>

class APCLServer : public APDLServer {
protected:
    void RegisterGenerators() override;

    // Generators; each receives the key it was registered for.
    trvutils::ABuffer Template(trvutils::AQVString const& key);
    trvutils::ABuffer PCLBornOnDate(trvutils::AQVString const& key);
    trvutils::ABuffer PJLBornOnDate(trvutils::AQVString const& key);
    trvutils::ABuffer FlushRaster(trvutils::AQVString const& key);
    trvutils::ABuffer FormFeedBanner(trvutils::AQVString const& key);
    trvutils::ABuffer SetMargins(trvutils::AQVString const& key);
    trvutils::ABuffer MediaSize(trvutils::AQVString const& key);
    trvutils::ABuffer PaperWidthHeight(trvutils::AQVString const& key);
    trvutils::ABuffer MediaType(trvutils::AQVString const& key);
    trvutils::ABuffer MediaTypeSubType(trvutils::AQVString const& key);
    trvutils::ABuffer PrintQuality(trvutils::AQVString const& key);
    trvutils::ABuffer MediaSource(trvutils::AQVString const& key);
    trvutils::ABuffer MediaSourcePreload(trvutils::AQVString const& key);
    trvutils::ABuffer ColorSpaceMode(trvutils::AQVString const& key);
    trvutils::ABuffer InkDryTime(trvutils::AQVString const& key);
    trvutils::ABuffer DuplexMode(trvutils::AQVString const& key);
    trvutils::ABuffer VerticalSkip(trvutils::AQVString const& key);
    trvutils::ABuffer MaxRasterWidth(trvutils::AQVString const& key);
    trvutils::ABuffer RasterDataFormat(trvutils::AQVString const& key);
    trvutils::ABuffer RasterDataFormatBorraneRGB(trvutils::AQVString const& key);
    trvutils::ABuffer MediaSensorOn(trvutils::AQVString const& key);
    trvutils::ABuffer PageCount(trvutils::AQVString const& key);
    trvutils::ABuffer Resolution(trvutils::AQVString const& key);
    trvutils::ABuffer ColorByteFour(trvutils::AQVString const& key);
    trvutils::ABuffer ColorBrightness(trvutils::AQVString const& key);
    trvutils::ABuffer InkDensity(trvutils::AQVString const& key);
    trvutils::ABuffer ColorOnPage(trvutils::AQVString const& key);
    trvutils::ABuffer FullBleedOversprays(trvutils::AQVString const& key);
    trvutils::ABuffer MinimizeBottomMargin(trvutils::AQVString const& key);
    trvutils::ABuffer PageOrientation(trvutils::AQVString const& key);

    // Helpers shared with the QLM server.
    trvutils::ABuffer Expand(trvutils::AQVString const& key, PDLParameters const& parameters);
    trvutils::ABuffer Expand(char const* key, PDLParameters const& parameters);
    trvutils::ABuffer TemplateOf(char const* key);
    // Whether the job prints on both sides with automatic duplex feed.
    bool IsAutomaticDuplex();
    // The job's converter resolution (horizontal, vertical).
    void ConverterResolution(double& horizontal, double& vertical);
    // Its two resolutions as words, whole dots per inch (fractions dropped).
    PDLParameters ConverterResolutionWords();
    std::tm LocalTimeNow();
};

// Adds "APCLServer" to the PDL-server registry (the first creator of a name
// is kept).
void RegisterAPCLServer();

#endif
