// What the PDF-to-raster program is told for each media type and print
// quality, written into the PPD so that the raster job can start the program
// before it has loaded the model: one attribute per pair, the media type and
// the quality as its spec ("disc-glossy.best"), the options as its value.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDStatement.h>

#include <jobsettings/SettingCodeNames.h>

#include <string>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

class APPDRasterizerOptionsGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        IPPDJobSettingsInfo* settings = GetContext()->GetJobSettingsInfo();
        IPPDPrinterInfo* info = GetContext()->GetPrinterInfo();
        AQVString const name = ComputeName();
        AQVString comment = ComputeComment();
        for (IPPDSettingValue* media : settings->GetSettingValues(AQVString(kQVPaperType))) {
            if (media == nullptr) {
                continue;
            }
            for (IPPDSettingValue* quality : settings->GetSettingValues(AQVString(kQVPrintQuality))) {
                if (quality == nullptr) {
                    continue;
                }
                std::string const options = info->GetRasterizerOptions(media->GetCodeName(), quality->GetCodeName());
                if (options.empty()) {
                    continue;
                }
                AQVString spec(media->GetCodeName());
                spec.Append(AQVString("."));
                spec.Append(quality->GetCodeName());
                if (!WriteAttribute(name, AQVString(options.c_str()), spec, AQVString(), kInvocationValue, comment)) {
                    return false;
                }
                comment = AQVString();
            }
        }
        return true;
    }
};

[[maybe_unused]] bool const kRasterizerOptionsGeneratorRegistered =
    RegisterGenerator("APPDRasterizerOptionsGenerator", &MakeGenerator<APPDRasterizerOptionsGenerator>);

}  // namespace

}  // namespace PPDGeneration
