// Random bytes as the XML of a job template, read into the disc printer's
// job settings: a clear refusal or settings that are still valid.
#include <legacyutility/AJobSettings.h>

#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CFData.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace classic;

namespace {

struct Model {
    Model()
    {
        // The source tree, given by ctest (or by hand for longer runs).
        char const* source = std::getenv("TRV_SOURCE_DIR");
        if (source == nullptr) {
            std::fputs("template fuzz: set TRV_SOURCE_DIR to the source tree\n", stderr);
            std::abort();
        }
        std::string const folder = std::string(source) + "/data/Platterline.bundle/Contents/Resources/XMLData";
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        manager.Reset(LoadDatabase(AQVString(folder.c_str())), false);
        info.Reset(IPrinterInformation::Create(AQVString("Varnholt_Quenby"), manager.Get()), false);
        if (!info)
            std::abort();
    }
    ASharedObjectPtr<IAttributeMgr> manager;
    ASharedObjectPtr<IPrinterInformation> info;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Model model;
    ACFRef<CFDataRef> xml(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
    ATamselTemplate jobTemplate;
    try {
        jobTemplate.ReadXML(xml.Get());
    } catch (AQVException const&) {
        return 0;  // not a template
    }
    AJobSettingsParser parser;
    AJobSettings settings(parser.CreateJobSettings(*model.info, *model.manager));
    settings.ReadJobTemplate(jobTemplate);
    if (!settings.MakeValid(true, false))
        std::abort();
    return 0;
}
