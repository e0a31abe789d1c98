// The older families' parsers over arbitrary status text: the first byte
// picks the family, the rest is the text. Failures must be AQVExceptions.
#include <legacystatus/ClassicDeviceStateParserFactories.h>

#include <devicestate/IDeviceStateParserFactory.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>

using trvutils::ADictionary;
using trvutils::AQVString;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    classic::RegisterClassicDeviceStateParserFactories();
    static char const* const kFamilies[] = {classic::kRev1FactoryName, classic::kExtendedRev1FactoryName,
                                            classic::kRuthelRev1FactoryName, classic::kTrvTavnikFactoryName};
    char const* family = kFamilies[data[0] % 4];
    TRVCFOwner<CFDataRef> bytes(CFDataCreate(nullptr, data + 1, static_cast<CFIndex>(size - 1)));
    AQVString status(bytes.get());

    IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(AQVString(family));
    auto parser = factory->CreateParser();
    factory->Release();
    ADictionary result;
    try {
        parser->Parse(status, result);
    } catch (trvutils::AQVException const&) {
        // A status the family cannot read; what was read before stays.
    }
    return 0;
}
