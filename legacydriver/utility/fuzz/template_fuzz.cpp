// Random bytes as the XML of a job template, read into the disc printer's
// job settings: a clear refusal or settings that are still valid.
#include <legacyutility/AJobSettings.h>

#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <testsupport/TestDatabase.h>
#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CFData.h>

#include <cstdint>
#include <cstdlib>

using namespace classic;

namespace {

struct Model {
    Model()
    {
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        manager = testsupport::LoadSourceDatabase("data/Platterline.bundle/Contents/Resources/XMLData");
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
    TRVCFOwner<CFDataRef> xml(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
    ATamselTemplate jobTemplate;
    try {
        jobTemplate.ReadXML(xml.get());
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
