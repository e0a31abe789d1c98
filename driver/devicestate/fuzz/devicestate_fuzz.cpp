// Device-state strings through every family's parser: the first byte picks
// the family, the rest is the string.
#include <devicestate/IDeviceStateParserFactory.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>
#include <string>

using trvutils::ADictionary;
using trvutils::AQVException;
using trvutils::AQVString;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static std::vector<std::string> const families = IDeviceStateParserFactory::GetRegisteredNames();
    if (size == 0 || size > 4096)
        return 0;
    std::string const& family = families[data[0] % families.size()];
    IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(AQVString(family.c_str()));
    auto parser = factory->CreateParser();
    factory->Release();
    // Bytes that are not UTF-8 give the empty string.
    TRVCFOwner<CFDataRef> bytes(CFDataCreate(nullptr, data + 1, static_cast<CFIndex>(size - 1)));
    AQVString status(bytes.get());
    ADictionary result;
    try {
        parser->Parse(status, result);
    } catch (AQVException const&) {
    }
    return 0;
}
