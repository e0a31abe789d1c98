// A PPD's text, to the model name the device list matches.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "KLDCommonLib/KLDQueues.h"

using namespace kld;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream ppd(std::string(reinterpret_cast<const char*>(data), size));
    const std::string name = KLDModelNameOfPPD(ppd);
    // The name is what stood between the quotes of one line.
    if (name.find('"') != std::string::npos || name.find('\n') != std::string::npos || name.size() > 4096)
        __builtin_trap();
    return 0;
}
