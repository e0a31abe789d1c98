// Private: the few ABuffer reads the database needs, in one place.
#ifndef PRINTERDB_BUFFERACCESS_H
#define PRINTERDB_BUFFERACCESS_H

#include <trvutils/ABuffer.h>

#include <cstddef>
#include <cstdint>

inline std::size_t BufferSize(trvutils::ABuffer const& buffer)
{
    return static_cast<std::size_t>(buffer.size());
}

inline std::uint8_t const* BufferBytes(trvutils::ABuffer const& buffer)
{
    return BufferSize(buffer) == 0 ? nullptr : reinterpret_cast<std::uint8_t const*>(buffer.data());
}

#endif
