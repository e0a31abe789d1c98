// The receiver of a QLM renderer's bands: rows of band records become raster
// row commands, runs of blank rows skip commands.
#ifndef RENDER_IQLMBANDCONSUMER_H
#define RENDER_IQLMBANDCONSUMER_H

#include <trvutils/ABucket.h>
#include <raster/ARasterBandRef.h>

class IQLMBandConsumer {
public:
    // Resets both seed rows: the printer starts each page with blank seeds.
    virtual void StartPage() = 0;
    // Sends the rows of one band record; the parameters are not read.
    virtual void ConsumeBand(ARasterBandRef const& band, ABucket const& parameters) = 0;
    // Sends one skip command of "band height" (unsigned 64-bit) rows;
    // AQVNotFoundException when the key is missing.
    virtual void SkipRows(ABucket const& parameters) = 0;
    virtual void SetBlackPlaneEnabled(bool enabled) = 0;
    virtual ~IQLMBandConsumer() = default;
};

#endif
