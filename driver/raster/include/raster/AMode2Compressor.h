// Row encoder for PCL compression method 2 (run-length packets in the
// PackBits form). Trailing zero bytes of a row are never sent.
#ifndef RASTER_AMODE2COMPRESSOR_H
#define RASTER_AMODE2COMPRESSOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

class AMode2Compressor {
public:
    AMode2Compressor() = default;
    virtual ~AMode2Compressor();

    // Encodes `length` bytes of `data`. Answers true with the result in
    // `result`/`resultLength` (valid until the next call) when at least one
    // byte was produced; false with (null, 0) otherwise. The output storage
    // grows to 2 x length when smaller and is kept for later calls.
    bool Compress(const std::uint8_t* data, std::size_t length, const std::uint8_t*& result, std::size_t& resultLength);

private:
    std::vector<std::uint8_t> output_;
};

#endif
