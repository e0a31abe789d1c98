// Drives the template formatter with each argument list the generators
// pass: the input is the template, its first byte picks the list.
#include <ppdgen/PPDTemplate.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace PPDGeneration;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0 || size > 4096) {
        return 0;
    }
    static std::vector<TemplateArgument> const lists[] = {
        {TemplateArgument::Integer(240), TemplateArgument::Integer(1180)},
        {TemplateArgument::Integer(0), TemplateArgument::Integer(1), TemplateArgument::Integer(8)},
        {TemplateArgument::Integer(-2147483648LL), TemplateArgument::Integer(9223372036854775807LL)},
        {TemplateArgument::Text(trvutils::AQVString("MediaType")),
            TemplateArgument::Text(trvutils::AQVString("Glossy"))},
        {TemplateArgument::Real(12), TemplateArgument::Real(14), TemplateArgument::Real(16), TemplateArgument::Real(10)},
        {TemplateArgument::Real(-1e15), TemplateArgument::Real(1e15)},
    };
    auto const& arguments = lists[data[0] % 6];
    std::string const text(reinterpret_cast<char const*>(data + 1), size - 1);
    // Templates come from the description as text: bytes that are not
    // UTF-8 never reach the formatter.
    trvutils::AQVString format;
    try {
        format = trvutils::AQVString(text.c_str());
    } catch (...) {
        return 0;
    }
    trvutils::AQVString out;
    std::string why;
    FormatTemplate(format, arguments, out, &why);
    return 0;
}
