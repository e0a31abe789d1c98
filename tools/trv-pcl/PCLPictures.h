// The pictures of trv-pcl: one PNG per page and plane, named
// PREFIX-page<P>-plane<K>.png. A method-10 plane is an RGB picture; every
// other plane is one bit per pixel, a set bit printed black. Rows the
// stream skips or leaves out, and the part of a row past its end, are
// white. Pages without rows give no pictures.
//
// Two passes over the stream: the first measures each page and plane, the
// second writes the rows as they are decoded, so memory stays one row per
// plane. The pictures together hold at most PCLWorkLimit bytes (rows the
// stream skips cost it nothing, but each is a row of the picture).
#ifndef TRV_PCL_PCLPICTURES_H
#define TRV_PCL_PCLPICTURES_H

#include <cstddef>
#include <cstdint>
#include <string>

class IPCLStreamVisitor;

// False with a one-line reason when the stream is malformed or a picture
// cannot be written. With `listing`, the first pass gives it the stream's
// commands and rows as ReadPCLStream would (the stream is decoded once for
// both), and a malformed stream's fault is the reason before any other.
bool WritePCLPictures(std::uint8_t const* data, std::size_t length, std::string const& prefix, std::string& error,
                      IPCLStreamVisitor* listing = nullptr);

#endif
