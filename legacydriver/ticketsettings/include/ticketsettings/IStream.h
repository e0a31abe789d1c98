// A stream of bytes, read or written as Core Foundation data. Streams are
// reference-counted: the last Release closes an open stream and destroys it.
#ifndef TICKETSETTINGS_ISTREAM_H
#define TICKETSETTINGS_ISTREAM_H

#include <CoreFoundation/CFData.h>

#include <cstdint>

namespace classic {

class IStream {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual long GetRetainCount() = 0;

    virtual void Close() = 0;
    // Up to `count` bytes as a new data object the caller owns; null at the
    // end.
    virtual CFDataRef Read(std::uint32_t count) = 0;
    virtual CFDataRef ReadAll() = 0;
    virtual CFDataRef ReadToEnd() = 0;
    virtual bool IsAtEnd() const = 0;
    virtual bool IsReadable() const = 0;
    virtual void WriteData(CFDataRef data) = 0;
    // The number of bytes written.
    virtual CFIndex Write(CFDataRef data) = 0;
    virtual bool IsWritable() const = 0;
    virtual void Flush() = 0;

protected:
    virtual ~IStream();
};

}  // namespace classic

#endif
