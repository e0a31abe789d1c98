// The command face of a renderer: the bytes of a command key and the way
// command bytes leave for the command sender, in whole commands. Objects
// that produce commands for a renderer (the raster page-description
// generator) hold it through this face and never see the sender.
#ifndef RENDER_IPDLCOMMANDPROVIDER_H
#define RENDER_IPDLCOMMANDPROVIDER_H

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <cstdint>

// Kinds of SendBuffer and SendBytes: a command is started (1; 5 and 6 act
// the same), continued (2) and ended (3), or sent whole (4). Ending or
// sending whole hands everything gathered to the sender at once.
enum : std::int32_t {
    kCommandStart = 1,
    kCommandContinue = 2,
    kCommandEnd = 3,
    kCommandWhole = 4,
};

class IPDLCommandProvider {
public:
    // The bytes of the key for the current job; empty when nothing is sent.
    virtual trvutils::ABuffer GetCommand(trvutils::AQVString const& key) = 0;
    // Shares the buffer's storage (the caller may drop its copy at once).
    // The key names the command for readers; it is not used.
    virtual void SendBuffer(trvutils::AQVString const& key, trvutils::ABuffer const& bytes, std::int32_t kind) = 0;
    // Copies `length` bytes.
    virtual void SendBytes(trvutils::AQVString const& key, void const* data, std::uint64_t length,
                           std::int32_t kind) = 0;
    // The job is being cancelled: producers stop before their next row.
    virtual bool IsCancelled() = 0;

protected:
    virtual ~IPDLCommandProvider() = default;
};

#endif
