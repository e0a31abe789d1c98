/*
 * Rebuilds a PPD from what an existing one says about itself. Run opens the given file, and its
 * attributes then steer each step: the CUPS version sets the environment, the product name selects
 * the model and its cached job settings, and the language attributes set the output languages. The
 * version has to be set before the database is first asked for, and generation has to succeed
 * before languages and updaters are applied. The text goes to standard output only as the last
 * step, so a refusal before that leaves the output empty.
 */
#include <platterline/AAutoSetupToolMode.h>

#include <platterline/RunModes.h>

#include <frontend/ACUPSEnvironment.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDLocalizer.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/ModelPPD.h>
#include <ppdgen/PPDUpdaterRuns.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <trvutils/UTF8Text.h>

#include <PrintCore/PrintCore.h>
#include <cups/ppd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using trvutils::AQVString;

namespace {

// Runs of blanks and blanks at either end yield no empty pieces: "fr  de " gives "fr" and "de",
// and an empty text gives none.
std::vector<AQVString> SplitAtBlanks(std::string const& text)
{
    std::vector<AQVString> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t const blank = text.find(' ', start);
        std::string const piece = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!piece.empty())
            pieces.emplace_back(piece.c_str());
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return pieces;
}

// The system version the description's platform tests assume for the CUPS
// version the PPD was made for.
void SetSystemVersionFor(unsigned short cupsVersion)
{
    // A version not listed here leaves the system version as it is.
    switch (cupsVersion) {
    case 0x110:
        trvutils::SetSystemVersion(AQVString("10.4"));
        break;
    case 0x120:
        trvutils::SetSystemVersion(AQVString("10.5"));
        break;
    case 0x140:
        trvutils::SetSystemVersion(AQVString("10.6"));
        break;
    default:
        break;
    }
}

}  // namespace

// With fewer than two arguments after the program name the strings stay empty. Null arguments are
// replaced because a std::string cannot be built from a null pointer.
AAutoSetupToolMode::AAutoSetupToolMode(int argc, char** argv) : AExtraFilterRunMode(argc, argv)
{
    if (argc > 2) {
        deviceURI_ = argv[1] != nullptr ? argv[1] : "";
        ppdPath_ = argv[2] != nullptr ? argv[2] : "";
        if (argc != 3 && argv[3] != nullptr)
            printer_ = argv[3];
    }
}

// The PPD stays open until here, so the many early returns of Run need not close it.
AAutoSetupToolMode::~AAutoSetupToolMode()
{
    if (ppd_ != nullptr)
        ppdClose(ppd_);
}

// Returns a copy, so the result does not depend on the PPD staying open. An attribute without a
// value counts as empty too, which is why Run looks up "cupsLanguages" itself where mere presence
// matters.
std::string AAutoSetupToolMode::GetPPDAttribute(char const* keyword) const
{
    ppd_attr_t* attribute = ppd_ != nullptr ? ppdFindAttr(ppd_, keyword, nullptr) : nullptr;
    return attribute != nullptr && attribute->value != nullptr ? attribute->value : "";
}

// The caller owns the result and closes it with ppdClose. Null covers every reason for having
// none: no printer given, an unknown printer, no PPD description, or a file that does not open.
ppd_file_s* AAutoSetupToolMode::OpenPrinterPPD() const
{
    if (printer_.empty())
        return nullptr;
    PMPrinter printer = PMPrinterCreateFromPrinterID(AQVString(printer_.c_str()).GetCFString());
    if (printer == nullptr)
        return nullptr;
    ppd_file_s* installed = nullptr;
    CFURLRef url = nullptr;
    // The Copy call passes ownership of the URL, so it is released below whether or not its path
    // can be converted.
    if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url) == kPMNoError && url != nullptr) {
        UInt8 path[PATH_MAX];
        if (CFURLGetFileSystemRepresentation(url, true, path, sizeof path))
            installed = PPDGeneration::OpenPPDFile(reinterpret_cast<char const*>(path));
        CFRelease(url);
    }
    // The printer's copy of the PPD goes with it; the opened PPD is read whole.
    PMRelease(printer);
    return installed;
}

int AAutoSetupToolMode::Run()
{
    // Every refusal says why on standard error, as the driver interface does.
    auto refuse = [this](std::string const& why) {
        std::fprintf(stderr, "ERROR: [%s] %s\n", GetExecutableName().c_str(), why.c_str());
        std::fflush(stderr);
        return 1;
    };
    try {
        std::string why;
        // Stored in the member because GetPPDAttribute reads from it; before this line every
        // attribute comes back empty.
        ppd_ = PPDGeneration::OpenPPDFile(ppdPath_.c_str(), &why);
        if (ppd_ == nullptr)
            return refuse("Unable to open PPD file \"" + ppdPath_ + "\": " + why);
        std::string const cupsVersion = GetPPDAttribute("cupsVersion");
        ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
        // The version goes in as a software string, for example "CUPS/1.4", and is read back below
        // as the number that SetSystemVersionFor switches on.
        environment.SetSoftware(AQVString(("CUPS/" + cupsVersion).c_str()));
        SetSystemVersionFor(environment.GetCUPSVersion());

        std::string const model = GetPPDAttribute("TRVProductName");
        if (model.empty())
            return refuse("The PPD \"" + ppdPath_ + "\" names no model (TRVProductName)");
        // Borrowed from the base class, which loads it on this first call, so it is not released
        // here.
        IAttributeMgr* database = GetAttributeMgr(0);
        ASharedObjectPtr<PPDGeneration::IPPDPrinterInfo> info(
            PPDGeneration::IPPDPrinterInfo::Create(AQVString(model.c_str()), database, AQVString(deviceURI_.c_str())),
            false);
        // The same relative path that the job-settings cache generator writes: a model "X" is read
        // from "Settings/X.jtz". There is no fallback, so a model without a loadable cache file is
        // refused below.
        AQVString const cache(("Settings/" + model + ".jtz").c_str());
        trvutils::AUrl const url = trvutils::JobSettingsCacheURLUtility::GetURLFromPath(cache, GetDriverBundle());
        ASharedObjectPtr<trvutils::IJobSettings> jobSettings(trvutils::IJobSettings::Create(), false);
        ASharedObjectPtr<PPDGeneration::IPPDJobSettingsInfo> settings;
        // When the load fails, settings stays null and the check further down reports it.
        if (jobSettings && jobSettings->Load(url))
            settings.Reset(PPDGeneration::IPPDJobSettingsInfo::Create(jobSettings.Get()), false);
        if (!info)
            return refuse("Cannot create IPPDPrinterInfo for " + model);
        if (!settings)
            return refuse("Cannot load the job settings of " + model);
        ASharedObjectPtr<PPDGeneration::IPPDGenerator> generator(
            PPDGeneration::IPPDGenerator::Create(info.Get(), settings.Get()), false);
        if (!generator || !generator->Generate())
            return refuse("Cannot generate the PPD of " + model);
        std::string const language = GetPPDAttribute("LanguageVersion");
        // A PPD without this attribute keeps the language the generator chose.
        if (!language.empty())
            generator->SetLanguage(PPDGeneration::LanguageToLocaleIdentifier(AQVString(language.c_str())));
        // "cupsLanguages" lists the languages besides the PPD's own; one
        // that lists none still marks a multilingual PPD of one language.
        if (ppdFindAttr(ppd_, "cupsLanguages", nullptr) != nullptr) {
            std::vector<AQVString> languages = SplitAtBlanks(GetPPDAttribute("cupsLanguages"));
            // The PPD's own language goes first: with "en" as its own and "fr de" listed, the
            // result is en, fr, de. It is taken from the generator, so the conversion made above
            // is already in it.
            languages.insert(languages.begin(), generator->GetLanguage());
            generator->SetLanguages(languages);
        }
        // Fetched only after the languages are set. The document is used but not released here.
        PPDGeneration::IPPD* document = generator->GetPPD();
        if (document == nullptr)
            return refuse("Cannot generate the PPD of " + model);
        std::vector<AQVString> updaters;
        info->GetUpdaters(updaters);
        // Without updaters the printer's installed PPD is not needed and is not looked up.
        if (!updaters.empty()) {
            // Any updater that fails fails the run: a PPD that does not
            // describe the printer is not written.
            ppd_file_s* installed = OpenPrinterPPD();
            bool updated = false;
            // The installed PPD is a plain pointer, so it is closed on both paths. The bare throw
            // passes the original exception on to the outer handlers, which turn it into an error
            // line.
            try {
                updated = PPDGeneration::RunUpdatersIntoDocument(info.Get(), document, installed,
                                                                 AQVString(deviceURI_.c_str()));
            } catch (...) {
                if (installed != nullptr)
                    ppdClose(installed);
                throw;
            }
            if (installed != nullptr)
                ppdClose(installed);
            if (!updated)
                return refuse("The PPD updaters of " + model + " did not adapt the PPD to the printer");
        }
        std::string const text = UTF8Text(document->ToString());
        // Output is buffered, so a full disk or a closed pipe may show only in the flush. Without
        // that check the run could answer 0 for a PPD that was never fully written.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return refuse(std::string("Cannot write the PPD: ") + std::strerror(errno));
        return 0;
    } catch (std::exception const& error) {
        return refuse(error.what());
    } catch (...) {
        // Nothing may escape Run, since the caller expects an exit code; an exception of unknown
        // type has no text to report.
        return refuse("Cannot set up the printer");
    }
}

// Reached through the base class on the first GetAttributeMgr call. This loader supplies the
// installed bundle's paths, which the printed PPD names.
IAttributeMgr* AAutoSetupToolMode::LoadDatabase()
{
    return PPDGeneration::LoadInstalledDriverDatabase(GetDriverBundle());
}

IFilterRunMode* CreateAutoSetupToolMode(int argc, char** argv)
{
    return ASharedObject<AAutoSetupToolMode>::Create(argc, argv);
}
