#include "raster/AMode2Compressor.h"

AMode2Compressor::~AMode2Compressor() = default;

bool AMode2Compressor::Compress(const std::uint8_t* data, std::size_t length, const std::uint8_t*& result,
                                std::size_t& resultLength)
{
    result = nullptr;
    resultLength = 0;
    // Trailing zero bytes are never sent: the printer fills the rest of the
    // row with zeros. Dropping them first gives the same packets as dropping
    // them from the last packet.
    while (length > 0 && data[length - 1] == 0)
        --length;
    if (length == 0)
        return false;
    if (output_.size() < 2 * length)
        output_.resize(2 * length);

    std::uint8_t* out = output_.data();
    std::size_t i = 0;
    while (i < length) {
        if (i + 1 < length && data[i + 1] == data[i]) {
            std::size_t run = 2;
            while (run < 128 && i + run < length && data[i + run] == data[i])
                ++run;
            *out++ = static_cast<std::uint8_t>(1 - static_cast<int>(run));
            *out++ = data[i];
            i += run;
            continue;
        }
        // A literal grows until 128 bytes or until three equal bytes start a
        // run; two equal bytes stay inside it.
        std::size_t lit = 1;
        while (lit < 128 && i + lit < length) {
            if (i + lit + 2 < length && data[i + lit] == data[i + lit + 1] && data[i + lit] == data[i + lit + 2])
                break;
            ++lit;
        }
        *out++ = static_cast<std::uint8_t>(lit - 1);
        for (std::size_t k = 0; k < lit; ++k)
            *out++ = data[i + k];
        i += lit;
    }
    result = output_.data();
    resultLength = static_cast<std::size_t>(out - output_.data());
    return true;
}
