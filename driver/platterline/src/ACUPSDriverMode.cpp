/*
 * Answers the CUPS driver interface: list prints a line for each model name that suits this
 * system, and cat or cat_all writes the PPD that a listed URI names. The constructor records the
 * mode word and the URI, and Run chooses List or Cat by them. The URIs that WriteListLine prints
 * are the ones Cat takes apart again, so the scheme, model and language parts must stay in step on
 * both sides. Standard output carries only the listing or the PPD; errors go to standard error.
 */
#include <platterline/ACUPSDriverMode.h>

#include <platterline/RunModes.h>

#include <frontend/ACUPSEnvironment.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/ModelPPD.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/IAttributeMgr.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <trvutils/UTF8Text.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdio>
#include <cstring>
#include <exception>

using trvutils::AQVString;

namespace {

// CUPS versions up to 1.1.x list and print one PPD per language.
bool PerLanguage()
{
    // WriteListLine and WritePPD both ask this, so the URIs listed and the PPDs written follow the
    // same rule.
    return ACUPSEnvironment::Instance().GetCUPSVersion() <= 0x11F;
}

struct DescriptionURI {
    std::string scheme;
    std::string host;
    std::string lastComponent;
};

// scheme "://" host [ "/" path ]; a text without "://" has no host.
DescriptionURI ParseURI(std::string const& uri)
{
    DescriptionURI parts;
    std::size_t const colon = uri.find(':');
    if (colon == std::string::npos)
        return parts;
    parts.scheme = uri.substr(0, colon);
    if (uri.compare(colon, 3, "://") != 0)
        return parts;
    std::size_t const hostStart = colon + 3;
    std::size_t const slash = uri.find('/', hostStart);
    parts.host = uri.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    if (slash != std::string::npos) {
        std::string path = uri.substr(slash);
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        std::size_t const last = path.rfind('/');
        parts.lastComponent = last == std::string::npos ? path : path.substr(last + 1);
    }
    return parts;
}

}  // namespace

ACUPSDriverMode::ACUPSDriverMode(int argc, char** argv) : AExtraFilterRunMode(argc, argv)
{
    // Only an exact three-argument cat call is recorded here; for list, both members keep the
    // values they are declared with.
    if (argc == 3 && argv[1] != nullptr && argv[2] != nullptr &&
        (std::strcmp(argv[1], "cat") == 0 || std::strcmp(argv[1], "cat_all") == 0)) {
        uri_ = argv[2];
        modeName_ = argv[1];
    }
}

// The bundle comes from the process path CUPS gives, not from the executable path the base class
// holds.
trvutils::ABundle ACUPSDriverMode::GetDriverBundle()
{
    trvutils::AUrl const executable(ACUPSEnvironment::Instance().GetProcessPath(), false, 0);
    return trvutils::ABundle(executable.GetBundlePathFromExecutable());
}

int ACUPSDriverMode::Run()
{
    try {
        if (modeName_ == "list")
            return List();
        if (modeName_ == "cat" || modeName_ == "cat_all")
            return Cat();
        // Reached when neither the constructor nor the member's initial value gave a known mode.
        WriteError("Wrong mode name: " + modeName_);
        return 1;
    } catch (std::exception const& e) {
        WriteError(e.what());
    } catch (...) {
        WriteError("Cannot execute operation");
    }
    return 1;
}

void ACUPSDriverMode::WriteError(std::string const& message) const
{
    std::fprintf(stderr, "ERROR: [%s] %s\n", GetExecutableName().c_str(), message.c_str());
    std::fflush(stderr);
}

// The URI scheme: "QV" and the bundle's CFBundleExecutable, so a value of "Foo" gives "QVFoo". A
// missing or non-string value leaves "QV" alone. Cat compares against this same text, so a change
// here makes URIs listed earlier fail.
std::string ACUPSDriverMode::DriverName()
{
    std::string name = "QV";
    CFTypeRef const value = GetDriverBundle().GetValueForInfoKey(AQVString("CFBundleExecutable"));
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID())
        name += UTF8Text(AQVString(static_cast<CFStringRef>(value)));
    return name;
}

std::vector<std::string> ACUPSDriverMode::Languages()
{
    std::vector<std::string> languages;
    for (AQVString const& language : PPDGeneration::BundlePPDLanguages(GetDriverBundle()))
        languages.push_back(UTF8Text(language));
    return languages;
}

int ACUPSDriverMode::List()
{
    unsigned long const os = static_cast<unsigned long>(trvutils::GetSystemVersion());
    // The base class ignores the load mode and keeps one database, so this call and the one with 0
    // below share it.
    IAttributeMgr* database = GetAttributeMgr(1);
    AAttribute* printers = database->GetAttribute(AAttributePath("tamsel printers"));
    std::vector<AQVString> models;
    printers->GetChildNames(models);
    for (AQVString const& model : models) {
        // A model without a node, or one not meant for this system, is left out of the list
        // without making it fail.
        AAttribute* node = printers->GetNamedChildNoThrow(model, true);
        if (node == nullptr || !node->CheckPlatform(os, AQVString("Tessik")))
            continue;
        ASharedObjectPtr<PPDGeneration::IPPDPrinterInfo> info(
            PPDGeneration::IPPDPrinterInfo::Create(model, GetAttributeMgr(0), AQVString()), false);
        if (!info)
            continue;
        // WriteListLine reads deviceID_, so it must be set for this model before any of its names
        // are written.
        deviceID_ = UTF8Text(PPDGeneration::ModelDeviceID(info.Get()));
        for (AQVString const& name : PPDGeneration::ModelListNames(info.Get()))
            WriteListLine(UTF8Text(model), UTF8Text(name));
    }
    // Output is buffered, so a failed write may show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// A line holds the URI, the language or languages, the make, the product name and the device ID.
// With languages en and fr, an old CUPS gets two lines, ending their URIs in /en and /fr; a newer
// one gets a single line with "en,fr" and no language in the URI.
void ACUPSDriverMode::WriteListLine(std::string const& model, std::string const& product)
{
    std::string const scheme = DriverName();
    std::vector<std::string> const languages = Languages();
    if (PerLanguage()) {
        for (std::string const& language : languages)
            std::printf("\"%s://%s/%s\" %s \"QV\" \"%s\" \"%s\"\n", scheme.c_str(), model.c_str(), language.c_str(),
                        language.c_str(), product.c_str(), deviceID_.c_str());
        return;
    }
    std::string joined;
    for (std::string const& language : languages)
        joined += (joined.empty() ? "" : ",") + language;
    std::printf("\"%s://%s\" %s \"QV\" \"%s\" \"%s\"\n", scheme.c_str(), model.c_str(), joined.c_str(), product.c_str(),
                deviceID_.c_str());
}

// Refuses a URI of another driver by its scheme. The language is empty when the URI has no path,
// as in the lines listed for newer CUPS versions.
int ACUPSDriverMode::Cat()
{
    DescriptionURI const uri = ParseURI(uri_);
    if (uri.scheme != DriverName()) {
        WriteError("Wrong driver name");
        return 1;
    }
    return WritePPD(uri.host, uri.lastComponent);
}

int ACUPSDriverMode::WritePPD(std::string const& model, std::string const& language)
{
    IAttributeMgr* database = GetAttributeMgr(0);
    trvutils::ABundle const bundle = GetDriverBundle();
    std::vector<AQVString> const languages = PPDGeneration::BundlePPDLanguages(bundle);
    // The PPD is built whole in memory and written only on success, so a failed generation puts no
    // partial PPD on standard output.
    auto generate = [&](std::string const& chosen) {
        std::string text;
        std::string error;
        if (!PPDGeneration::GenerateModelPPD(database, bundle, AQVString(model.c_str()), languages,
                                             AQVString(chosen.c_str()), text, error)) {
            WriteError(error);
            return false;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    };
    int result = 0;
    // One PPD answers both modes on a newer CUPS, and cat on an old one. Only cat_all on an old
    // CUPS writes every bundle language, each between START_PPD and END_PPD lines.
    if (!PerLanguage() || modeName_ == "cat") {
        result = generate(language) ? 0 : 1;
    } else {
        for (AQVString const& each : languages) {
            std::string const name = UTF8Text(each);
            std::printf("*%%START_PPD %s %s\n", model.c_str(), name.c_str());
            bool const written = generate(name);
            // Written even after a failure, so that the block is closed before the loop stops.
            std::printf("*%%END_PPD\n");
            if (!written) {
                result = 1;
                break;
            }
        }
    }
    if (std::fflush(stdout) != 0)
        result = 1;
    return result;
}

// Called through GetAttributeMgr when no database is held yet; the base class keeps the result and
// releases it.
IAttributeMgr* ACUPSDriverMode::LoadDatabase()
{
    return PPDGeneration::LoadInstalledDriverDatabase(GetDriverBundle());
}

IFilterRunMode* CreateCUPSDriverMode(int argc, char** argv)
{
    return ASharedObject<ACUPSDriverMode>::Create(argc, argv);
}
