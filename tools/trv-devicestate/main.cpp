// trv-devicestate FAMILY STRING: parses a device-state string with the parser
// of a printer family (its factory's class name) and prints the status
// dictionary as an XML property list.
#include <devicestate/IDeviceStateParserFactory.h>
#include <legacystatus/ClassicDeviceStateParserFactories.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdio>
#include <cstring>
#include <string>

using trvutils::ADictionary;
using trvutils::AQVException;
using trvutils::AQVString;

namespace {

// The argument's bytes as text; null when they are not UTF-8.
bool ToText(char const* bytes, AQVString& text)
{
    size_t length = std::strlen(bytes);
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes), static_cast<CFIndex>(length)));
    text = AQVString(data.get());
    return length == 0 || !text.IsEmpty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: trv-devicestate FAMILY STRING\n"
                     "FAMILY is a parser factory's class name, for example "
                     "ANallowDeviceStateParserFactory.\n");
        return 2;
    }
    AQVString family, status;
    if (!ToText(argv[1], family) || !ToText(argv[2], status)) {
        std::fprintf(stderr, "trv-devicestate: the arguments must be UTF-8 text\n");
        return 1;
    }
    classic::RegisterClassicDeviceStateParserFactories();
    try {
        IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(family);
        auto parser = factory->CreateParser();
        factory->Release();
        ADictionary result;
        parser->Parse(status, result);
        TRVCFOwner<CFDataRef> xml = result.GetXML();
        std::fwrite(CFDataGetBytePtr(xml.get()), 1, static_cast<size_t>(CFDataGetLength(xml.get())), stdout);
        return 0;
    } catch (AQVException const& e) {
        std::string message = e.GetMessage();
        std::fprintf(stderr, "trv-devicestate: %s\n", message.substr(0, message.find(" (code")).c_str());
        return 1;
    }
}
