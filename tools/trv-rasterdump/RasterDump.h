// Reads a printer command stream, finds its raster-row commands and decodes
// each row against the seed rows of its planes.
#ifndef TRV_RASTERDUMP_RASTERDUMP_H
#define TRV_RASTERDUMP_RASTERDUMP_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// Writes one line per raster row ("row N: plane P mM len L fnv1a X, ...")
// and one per run of skipped rows. Answers false with a one-line reason in
// `error` when the stream is malformed; the lines before it are written.
bool DumpRasterRows(const std::uint8_t* data, std::size_t length, std::ostream& out, std::string& error);

#endif
