// 40 CUPS options into the older driver's job ticket, beside the newer
// driver's job dictionary made from the same options.
#include <ticketsettings/JobTicketFromOptions.h>

#include <frontend/AOption.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

ACupsOptions FortyOptions()
{
    ACupsOptions options;
    char const* const fixed[][2] = {
        {"media", "Custom.4.5x6.25in"}, {"sides", "two-sided-long-edge"}, {"landscape", "true"},
        {"number-up", "2"}, {"MediaType", "Matte"}, {"OutputMode", "Best"}, {"CutMedia", "None"},
        {"TRVDuplex", "TRVDuplexNoTumble"}, {"title", "a \"quoted\" title"},
        {"com.apple.print.PrinterInfo.PMMakeAndModel", "Quenby"},
    };
    for (auto const& option : fixed)
        options.Set(option[0], option[1]);
    for (int i = static_cast<int>(std::size(fixed)); i < 40; ++i)
        options.Set(("TRVOption" + std::to_string(i)).c_str(), ("Value" + std::to_string(i)).c_str());
    return options;
}

void BM_OptionsToJobTicket(benchmark::State& state)
{
    ACupsOptions const options = FortyOptions();
    for (auto _ : state) {
        classic::ATamselTicketUnique ticket;
        classic::GetJobTicket(options, ticket);
        benchmark::DoNotOptimize(ticket.GetTicket());
    }
}
BENCHMARK(BM_OptionsToJobTicket)->Unit(benchmark::kMicrosecond);

void BM_OptionsToJobDictionary(benchmark::State& state)
{
    ACupsOptions const options = FortyOptions();
    for (auto _ : state) {
        CFMutableDictionaryRef const dictionary = options.GetJobDictionary();
        benchmark::DoNotOptimize(dictionary);
        if (dictionary != nullptr)
            CFRelease(dictionary);
    }
}
BENCHMARK(BM_OptionsToJobDictionary)->Unit(benchmark::kMicrosecond);

}  // namespace
