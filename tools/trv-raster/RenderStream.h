// The page loop of a raster job run into a file: the pages of a data source
// through the model's renderer and a command sender that writes, through a
// direct IO interface, into an open descriptor, from the start of the job
// to its end.
#ifndef TRV_RASTER_RENDERSTREAM_H
#define TRV_RASTER_RENDERSTREAM_H

#include <trvutils/ABundle.h>

#include <cstdint>

class IJobSettingsServer;
class IPrinterInformation;
class IRasterDataSource;
class IRasterDataSourceSetup;

// Renders every page that `source` starts with `pages` into `fd` for a
// printer of the device subtype `subtype` (which chooses the flow file);
// the stream is complete when this returns. Answers the number of pages.
// Raises what the renderer, the source, the sender and the interface raise.
std::uint64_t RenderStream(IPrinterInformation& info, IJobSettingsServer& settings, trvutils::ABundle const& bundle,
                           std::int32_t subtype, IRasterDataSource& source, IRasterDataSourceSetup& pages, int fd);

#endif
