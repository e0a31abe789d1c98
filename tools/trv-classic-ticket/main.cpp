// trv-classic-ticket [--model REPOSITORY MODEL] 'OPTIONS'...: the job ticket
// the older driver makes of a job's CUPS options, as an XML property list on
// standard output. With a model, the job's settings are then read from that
// ticket as the older driver's raster filter reads them, and the settings
// that differ from the model's defaults follow, with the job-state code.
// With a model, several option texts may follow: the model is loaded once,
// and each text gets its ticket and settings in turn, as a job of its own.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/IJobStateKeeper.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <legacyutility/SettingCodeNames.h>

#include <printerdb/AAttributeMgr.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CFPropertyList.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

using classic::AQVString;

namespace {

char const kUsage[] = "usage: trv-classic-ticket 'OPTIONS'\n"
                      "       trv-classic-ticket --model REPOSITORY MODEL 'OPTIONS'...\n"
                      "  REPOSITORY  an XMLData folder (its description files in REPOSITORY/Printers)\n"
                      "  MODEL       the model (its node name below \"tamsel printers\" or its name)\n";

void PrintTicket(classic::ATamselTicketUnique const& ticket)
{
    CFDictionaryRef dictionary = nullptr;
    if (PMTicketCreateDictionary(ticket.GetTicket(), &dictionary) != 0)
        throw classic::AQVInternalException("No job ticket", 0, nullptr);
    TRVCFOwner<CFDictionaryRef> const owned(dictionary);
    TRVCFOwner<CFDataRef> const xml(CFPropertyListCreateXMLData(nullptr, dictionary));
    if (!xml)
        throw classic::AQVInternalException("The ticket is no property list", 0, nullptr);
    std::fwrite(CFDataGetBytePtr(xml.get()), 1, static_cast<std::size_t>(CFDataGetLength(xml.get())), stdout);
}

// A setting's value as text: its code string, or the engine value's code
// name for a value type without one.
std::string ValueText(classic::ASetting const& setting)
{
    try {
        AQVString const code = classic::ToCodeString(setting.GetValue());
        char const* text = code.GetUTF8String();
        return text != nullptr ? text : "";
    } catch (std::exception const&) {
        trvutils::ISettingValue* const engine = setting.GetEngineSetting()->GetValue();
        AQVString const code = engine != nullptr ? engine->GetCodeName() : AQVString();
        char const* text = code.GetUTF8String();
        return text != nullptr ? text : "";
    }
}

// The model's printer information, loaded once for every option text.
class Model {
public:
    Model(char const* repository, char const* model)
    {
        std::filesystem::path const folder = repository;
        if (!std::filesystem::is_directory(folder / "Printers"))
            throw classic::AQVBadParameterException(("no description folder " + (folder / "Printers").string()).c_str(),
                                                    0, nullptr);
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        manager_ = ASharedObjectPtr<IAttributeMgr>(LoadDatabase(AQVString(folder.c_str())), false);
        info_ = ASharedObjectPtr<classic::IPrinterInformation>(
            classic::ACRPrinterInformation::Create(AQVString(model), manager_.Get(), nullptr), false);
    }

    classic::IPrinterInformation* Info() const { return info_.Get(); }

private:
    ASharedObjectPtr<IAttributeMgr> manager_;
    ASharedObjectPtr<classic::IPrinterInformation> info_;
};

void PrintSettings(Model const& model, classic::ATamselTicketUnique& ticket)
{
    classic::IPrinterInformation* const info = model.Info();
    classic::APDEManager pde;
    std::unique_ptr<classic::AJobSettings> const defaults = pde.CreateJobSettings(*info);
    std::unique_ptr<classic::AJobSettings> const settings = pde.CreateJobSettings(*info);
    classic::AJobStateHolder state;
    {
        classic::ATessikSettingsContainer container(ticket);
        pde.ReadJobTicket(settings.get(), ticket, container, info, &state, false);
    }
    std::printf("settings that differ from their defaults:\n");
    for (CFStringRef const name : classic::kSettingCodeNames) {
        AQVString const codeName(name);
        if (codeName.IsEmpty())
            continue;
        classic::ASetting* const before = defaults->SettingFromCodeName(codeName);
        classic::ASetting* const after = settings->SettingFromCodeName(codeName);
        if (before == nullptr || after == nullptr)
            continue;
        std::string const from = ValueText(*before);
        std::string const to = ValueText(*after);
        if (from != to)
            std::printf("  %s: %s -> %s\n", codeName.GetUTF8String(), from.c_str(), to.c_str());
    }
    std::printf("job-state: %d\n", static_cast<int>(state.GetJobState()));
}

}  // namespace

int main(int argc, char** argv)
{
    bool const withModel = argc >= 5 && std::strcmp(argv[1], "--model") == 0;
    if (argc != 2 && !withModel) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        std::unique_ptr<Model const> const model = withModel ? std::make_unique<Model>(argv[2], argv[3]) : nullptr;
        for (int arg = withModel ? 4 : 1; arg < argc; ++arg) {
            ACupsOptions const options{AQVString(argv[arg])};
            classic::ATamselTicketUnique ticket;
            classic::GetJobTicket(options, ticket);
            PrintTicket(ticket);
            if (model)
                PrintSettings(*model, ticket);
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (std::exception const& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "trv-classic-ticket: %s\n", error.what());
        return 1;
    }
}
