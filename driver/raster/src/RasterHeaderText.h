// A CUPS raster page header as text, one field a line, for the page's
// debug report.
#ifndef RASTER_RASTERHEADERTEXT_H
#define RASTER_RASTERHEADERTEXT_H

#include <cups/raster.h>

#include <string>

std::string RasterHeaderText(const cups_page_header2_t& header);

#endif
