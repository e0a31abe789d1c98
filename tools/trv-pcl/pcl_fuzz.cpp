// The stream reader and its listing on any bytes: no crash, no hang, and a
// malformed stream always gives its reason with the offset.
#include "PCLListing.h"
#include "PCLStream.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::ostringstream out;
    PCLListing listing(out);
    std::string error;
    if (!ReadPCLStream(data, size, listing, error) && error.find(" at offset ") == std::string::npos)
        std::abort();
    return 0;
}
