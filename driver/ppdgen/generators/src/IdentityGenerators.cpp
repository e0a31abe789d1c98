// The statements that identify the model and the driver version, and those
// that tell the print system where the installed driver's filter, dialog
// extension, icons and tools lie.
#include "APPDGenericGenerators.h"
#include "DriverInstallPaths.h"

#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDDriverBundle.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/SystemVersion.h>
#include <trvutils/UTF8Text.h>

#include <CoreFoundation/CFString.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>

namespace PPDGeneration {

namespace {

bool NameIs(AQVString const& name, char const* keyword)
{
    return name == AQVString(keyword);
}

class APPDFileVersionGenerator : public APPDGenericAttributesGenerator {
public:
    AQVString ComputeValue() override
    {
        CFTypeRef value = GetDriverBundle().GetValueForInfoKey(AQVString("CFBundleShortVersionString"));
        if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
            return AQVString();
        }
        return AQVString(static_cast<CFStringRef>(value));
    }
};

class APPDDefaultOutputOrderGenerator : public APPDGenericAttributesGenerator {
public:
    AQVString ComputeValue() override
    {
        return AQVString(GetContext()->GetPrinterInfo()->IsReversePageOrderDefault() ? "Reverse" : "Normal");
    }
};

// "TRV_MANUFACTURER_NAME" when set (empty too); null when it is not, and
// when it is no UTF-8 text (said once on standard error).
std::optional<AQVString> ManufacturerFromEnvironment()
{
    char const* name = std::getenv("TRV_MANUFACTURER_NAME");
    if (name == nullptr) {
        return std::nullopt;
    }
    try {
        return AQVString(name);
    } catch (...) {
        std::cerr << "TRV_MANUFACTURER_NAME is not UTF-8 text and is ignored" << std::endl;
        return std::nullopt;
    }
}

class APPDProductNamesGenerator : public APPDGenericAttributesGenerator {
public:
    AQVString ComputeValue() override
    {
        IPPDPrinterInfo* info = GetContext()->GetPrinterInfo();
        AQVString const name = ComputeName();
        if (NameIs(name, "TRVProductName")) {
            return info->GetProductName();
        }
        if (NameIs(name, "ModelName")) {
            return info->GetModelName();
        }
        if (NameIs(name, "NickName")) {
            return info->GetNickName();
        }
        if (NameIs(name, "ShortNickName")) {
            return info->GetShortNickName();
        }
        if (NameIs(name, "TRVPrinterFile")) {
            return info->GetPrinterFile();
        }
        if (NameIs(name, "TRVSettingsCache")) {
            return AQVString("Settings/") + info->GetProductName() + ".jtz";
        }
        if (NameIs(name, "Manufacturer")) {
            std::optional<AQVString> fromEnvironment = ManufacturerFromEnvironment();
            return fromEnvironment ? *fromEnvironment : info->GetManufacturer();
        }
        return AQVString();
    }
};

// The command filter's program: its bundle stands beside the driver bundle.
AQVString CommandFilterPath(DriverInstallPaths const& paths)
{
    std::string const bundle = UTF8Text(paths.bundlePath);
    return AQVString(
        (bundle.substr(0, bundle.rfind('/')) + "/CommandFilter.bundle/Contents/MacOS/trvcommandfilter").c_str());
}

class APPDDriverComponentsGenerator : public APPDGenericAttributesGenerator {
public:
    AQVString ComputeValue() override
    {
        DriverInstallPaths const paths = GetDriverInstallPaths();
        AQVString const name = ComputeName();
        if (NameIs(name, "cupsFilter")) {
            // An entry that names its own type and cost is the command
            // filter's, installed beside the driver bundle: command files
            // (clean, self-test, report levels) reach the printer through it.
            AQVString const typeAndCost = EntryString(GetEntry(), "value");
            if (!typeAndCost.IsEmpty()) {
                return typeAndCost + " " + CommandFilterPath(paths);
            }
            // PDF reaches the driver through the system's PDF page
            // arranger, which makes the copies, collates, picks the page
            // ranges and scales to the page.
            return AQVString("application/vnd.cups-pdf 100 ") + paths.executablePath;
        }
        if (NameIs(name, "TRVDriverLocalizationBundlePath")) {
            return paths.bundlePath;
        }
        if (NameIs(name, "APPrinterIconPath") || NameIs(name, "QVPrinterIconPath")) {
            return paths.bundlePath + "/Contents/Resources/PrinterIcons/" +
                GetContext()->GetPrinterInfo()->GetIconFile();
        }
        if (NameIs(name, "APDialogExtension") || NameIs(name, "TRVPDELocalizationBundlePath")) {
            return paths.bundlePath + "/Contents/PlugIns/TRV_PDE.plugin";
        }
        if (NameIs(name, "QVSettingsBundlePath")) {
            return paths.bundlePath + "/Contents/PlugIns/TRV_PDE.plugin/Contents/Resources/QVPrintSettings.bundle";
        }
        if (NameIs(name, "QVOrvantaPlugInPath")) {
            return paths.bundlePath + "/Contents/PlugIns/Orvanta.plugin";
        }
        if (NameIs(name, "APAutoSetupTool")) {
            return paths.executablePath;
        }
        if (NameIs(name, "TRVPrintQueueUpdater")) {
            return paths.bundlePath + "/Contents/MacOS/TRVPrintQueueUpdater";
        }
        return AQVString();
    }
};

// One attribute per product name, "(name)"; before Mac OS X 10.5 the bare
// name first as well.
class APPDProductGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        std::set<AQVString> products;
        GetContext()->GetPrinterInfo()->GetProducts(products);
        AQVString const name = ComputeName();
        bool const bareNameToo = trvutils::GetSystemVersion() <= 0x104F;
        for (AQVString const& product : products) {
            if (bareNameToo &&
                !WriteAttribute(name, product, AQVString(), AQVString(), kInvocationValue, AQVString())) {
                return false;
            }
            if (!WriteAttribute(name, AQVString("(") + product + ")", AQVString(), AQVString(), kInvocationValue,
                                AQVString())) {
                return false;
            }
        }
        return true;
    }
};

[[maybe_unused]] bool const kIdentityGeneratorsRegistered = [] {
    RegisterGenerator("APPDFileVersionGenerator", &MakeGenerator<APPDFileVersionGenerator>);
    RegisterGenerator("APPDProductGenerator", &MakeGenerator<APPDProductGenerator>);
    RegisterGenerator("APPDProductNamesGenerator", &MakeGenerator<APPDProductNamesGenerator>);
    RegisterGenerator("APPDDefaultOutputOrderGenerator", &MakeGenerator<APPDDefaultOutputOrderGenerator>);
    RegisterGenerator("APPDDriverComponentsGenerator", &MakeGenerator<APPDDriverComponentsGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
