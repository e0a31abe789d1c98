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
        {TemplateArgument::Real(12), TemplateArgument::Real(14), TemplateArgument::Real(16),
         TemplateArgument::Real(10)},
        {TemplateArgument::Real(-1e15), TemplateArgument::Real(1e15)},
        // The shipped model's resolutions and its colour model as the PPD
        // input reads them from the description.
        {TemplateArgument::Integer(1200), TemplateArgument::Integer(1200)},
        {TemplateArgument::Integer(0), TemplateArgument::Integer(17), TemplateArgument::Integer(8)},
        // A choice keyword that is not ASCII, as a description may name it.
        {TemplateArgument::Text(trvutils::AQVString("PageSize")),
         TemplateArgument::Text(trvutils::AQVString("Disc\xc3\xa9 120"))},
        // No argument: only "%%" may stand in the template.
        {},
    };
    constexpr std::size_t kLists = sizeof(lists) / sizeof(lists[0]);
    auto const& arguments = lists[data[0] % kLists];
    std::string const text(reinterpret_cast<char const*>(data + 1), size - 1);
    // Templates come from the description as text: bytes that are not
    // UTF-8 never reach the formatter.
    trvutils::AQVString format;
    try {
        format = trvutils::AQVString(text.c_str());
    } catch (...) {
        return 0;
    }
    trvutils::AQVString const untouched("untouched");
    trvutils::AQVString out = untouched;
    std::string why;
    bool const filled = FormatTemplate(format, arguments, out, &why);
    // A refusal says why and leaves the output; the keeping form answers
    // the template itself then, and the filled text otherwise.
    if (!filled && (why.empty() || !(out == untouched))) {
        __builtin_trap();
    }
    trvutils::AQVString const kept = FormatTemplateOrKeep(format, arguments, "fuzzed template");
    if (!(kept == (filled ? out : format))) {
        __builtin_trap();
    }
    return 0;
}
