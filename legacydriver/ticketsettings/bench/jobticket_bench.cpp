// 40 CUPS options into the older driver's job ticket, beside the newer
// driver's job dictionary made from the same options; and the same options
// read into a fixture model's job settings, through the ticket and its
// settings container beside the job-dictionary container.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <frontend/AOption.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobDictionarySettingsContainer.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/SystemVersion.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Ten fixed options cover custom media, typed names and quoted text; thirty generated ones,
// TRVOption10 to TRVOption39, fill the rest.
ACupsOptions FortyOptions()
{
    ACupsOptions options;
    char const* const fixed[][2] = {
        {"media", "Custom.4.5x6.25in"},
        {"sides", "two-sided-long-edge"},
        {"landscape", "true"},
        {"number-up", "2"},
        {"MediaType", "Matte"},
        {"OutputMode", "Best"},
        {"CutMedia", "None"},
        {"TRVDuplex", "TRVDuplexNoTumble"},
        {"title", "a \"quoted\" title"},
        {"com.apple.print.PrinterInfo.PMMakeAndModel", "Quenby"},
    };
    for (auto const& option : fixed)
        options.Set(option[0], option[1]);
    // Starts at the size of the fixed list, so the total stays 40 when an entry is added there.
    for (int i = static_cast<int>(std::size(fixed)); i < 40; ++i)
        options.Set(("TRVOption" + std::to_string(i)).c_str(), ("Value" + std::to_string(i)).c_str());
    return options;
}

// The options are built outside the timed loop. The ticket is created and destroyed inside it, so
// its lifetime is part of the measured cost.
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
        // The caller owns the dictionary, and CFRelease must not get null. The release is timed
        // too, like the ticket's destruction in the benchmark above.
        if (dictionary != nullptr)
            CFRelease(dictionary);
    }
}
BENCHMARK(BM_OptionsToJobDictionary)->Unit(benchmark::kMicrosecond);

// The fixture model's job settings, made once; each read starts from them.
struct Model {
    // The steps build on each other: the system version is set first, the database is loaded, the
    // printer information is made from it and the settings from that. Without TRV_SOURCE_DIR the
    // data folder is sought below the current directory.
    Model()
    {
        char const* source = std::getenv("TRV_SOURCE_DIR");
        std::string const folder =
            std::string(source != nullptr ? source : ".") + "/legacydriver/ticketsettings/tests/data";
        trvutils::SetSystemVersion(classic::AQVString("10.6.8"));
        manager.Reset(LoadDatabase(classic::AQVString(folder.c_str())), false);
        info.Reset(classic::ACRPrinterInformation::Create(classic::AQVString("Ticket_Fixture"), manager.Get(), nullptr),
                   false);
        settings = classic::APDEManager().CreateJobSettings(*info);
    }
    // Members are destroyed in reverse order, so the settings go before the information and the
    // information before the database they were made from.
    ASharedObjectPtr<IAttributeMgr> manager;
    ASharedObjectPtr<classic::IPrinterInformation> info;
    std::unique_ptr<classic::AJobSettings> settings;
};

Model& TheModel()
{
    // Built on the first call, so benchmarks that need no model never load the database. Both
    // settings benchmarks share this one object.
    static Model model;
    return model;
}

void BM_OptionsThroughTicketToSettings(benchmark::State& state)
{
    ACupsOptions const options = FortyOptions();
    // Fetched before the loop, which keeps loading the database out of the measured time.
    Model& model = TheModel();
    for (auto _ : state) {
        classic::ATamselTicketUnique ticket;
        classic::GetJobTicket(options, ticket);
        // Declared after the ticket it reads from, so it is destroyed first.
        classic::ATessikSettingsContainer container(ticket);
        model.settings->ReadFromContainer(&container, true);
    }
}
BENCHMARK(BM_OptionsThroughTicketToSettings)->Unit(benchmark::kMicrosecond);

// Counterpart of the ticket path with the same options and the same settings object, so the
// difference in time comes from the container and what feeds it.
void BM_OptionsThroughJobDictionaryToSettings(benchmark::State& state)
{
    ACupsOptions const options = FortyOptions();
    Model& model = TheModel();
    for (auto _ : state) {
        CFMutableDictionaryRef const dictionary = options.GetJobDictionary();
        AJobDictionarySettingsContainer* const container = AJobDictionarySettingsContainer::Create(dictionary);
        model.settings->ReadFromContainer(container, true);
        // The container is given back before the dictionary it was created from.
        container->Release();
        CFRelease(dictionary);
    }
}
BENCHMARK(BM_OptionsThroughJobDictionaryToSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
