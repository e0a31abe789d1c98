// Option text, as a job's option argument: decoded into the typed job
// dictionary, and written back by the option set: text -> set -> text -> set
// must give the same set and the same text again.
#include <frontend/ACupsOptions.h>
#include <frontend/AOption.h>

#include <trvutils/AQVString.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using trvutils::AQVString;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::string text(reinterpret_cast<char const*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    // Bytes that are no UTF-8 read as Latin-1, as a filter reads its arguments.
    AQVString const input(text.c_str());
    ACupsOptions first(input);
    if (CFMutableDictionaryRef dictionary = first.GetJobDictionary())
        CFRelease(dictionary);

    AQVString written = first.GetStringRepresentation();
    if (static_cast<long>(std::strlen(written.GetUTF8String())) != first.GetStringLength())
        std::abort();
    ACupsOptions second(written);
    if (!(second == first))
        std::abort();
    if (second.GetStringRepresentation() != written)
        std::abort();
    return 0;
}
