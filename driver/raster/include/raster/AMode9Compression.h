// Row encoder for PCL compression method 9 (compressed replacement delta
// row), used for the one-bit black plane.
#ifndef RASTER_AMODE9COMPRESSION_H
#define RASTER_AMODE9COMPRESSION_H

#include <trvutils/ABuffer.h>

#include <cstddef>
#include <cstdint>

class AMode9Compression {
public:
    // How the bytes equal to the seed are counted: 16-byte blocks where the
    // processor has a vector unit (Gestalt's processor features), else
    // 4-byte words, bytewise where row and seed alignments differ. Every way
    // gives the same output.
    enum class Scan { kBytes = 1, kWords = 4, kBlocks = 16 };

    // The scan the processor allows.
    AMode9Compression();
    // A given scan, for tests and benchmarks (kBlocks without a vector unit
    // counts by words).
    explicit AMode9Compression(Scan scan);
    virtual ~AMode9Compression();

    // The most bytes Compress can write for a row of `length` bytes. The
    // caller sizes its output with this, never with a ratio of its own.
    static std::size_t MaxCompressedSize(std::size_t length) noexcept;

    // Encodes `length` bytes of `row` against the seed row (the plane's
    // previous row, read only) into `output` and answers the byte count,
    // also stored in `count`. Raises AQVBadParameterException, writing
    // nothing, when the seed holds fewer than `length` bytes or
    // `outputCapacity` is below MaxCompressedSize(length).
    std::uint32_t Compress(const std::uint8_t* row, std::uint32_t length, std::uint32_t& count,
                           const std::uint8_t* seed, std::size_t seedLength, std::uint8_t* output,
                           std::size_t outputCapacity);
    // The same with the seed row held in a buffer (its size is the seed's
    // length).
    std::uint32_t Compress(const std::uint8_t* row, std::uint32_t length, std::uint32_t& count,
                           const trvutils::ABuffer& seed, std::uint8_t* output, std::size_t outputCapacity)
    {
        return Compress(row, length, count, seed.data(), seed.size(), output, outputCapacity);
    }

private:
    Scan scan_;
};

#endif
