// The installable options: duplex unit, lower tray and pen configuration,
// read from the printer's status (the duplex unit also through the
// device-management plug-in) or from the installed queue's PPD.
#include "APPDUpdater.h"

#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/IPPDPrinterStatus.h>
#include <ppdgen/PPDDriverBundle.h>

#include <dmf/ADMFAccessorBundle.h>
#include <io/IPensConfig.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>

namespace PPDGeneration {

namespace {

using namespace std::placeholders;

char const* const kDuplexer = "QVAutoDuplexerInstalled";
char const* const kLowerTray = "QVLowerTrayInstalled";
char const* const kPenConfigOptions = "QVPenConfigOptions";
char const* const kPenConfig = "QVPenConfig";

// The status value under a key of a dictionary, or null.
CFTypeRef ValueOf(CFDictionaryRef dictionary, char const* key)
{
    if (dictionary == nullptr) {
        return nullptr;
    }
    return CFDictionaryGetValue(dictionary, AQVString(key).GetCFString());
}

bool BoolOf(CFTypeRef value)
{
    if (value == nullptr || CFGetTypeID(value) != CFBooleanGetTypeID()) {
        throw trvutils::AQVBadParameterException("A status value is not a boolean");
    }
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// The duplex unit as the device-management plug-in of the driver bundle
// sees it at the device URI; false when the plug-in cannot tell.
bool AskPlugInForDuplexer(AQVString const& deviceURI, bool& present)
{
    ADMFAccessorBundle accessor(GetDriverBundle());
    DMObjectRef serviceInfo = accessor.DMCreateServiceInfo(deviceURI.GetCFString());
    if (serviceInfo == nullptr) {
        return false;
    }
    Boolean installed = false;
    int32_t const result = accessor.DMCopyDuplexerInstalled(serviceInfo, &installed);
    accessor.DMEngineRelease(serviceInfo);
    if (result != 0) {
        return false;
    }
    present = installed != 0;
    return true;
}

class AInstallableOptionsUpdater : public APPDUpdater {
public:
    void CollectDeviceReaders(AQVString const& deviceURI, ReaderTable& readers) override
    {
        readers.clear();
        readers.emplace(AQVString(kDuplexer), std::bind(&AInstallableOptionsUpdater::ReadDuplexerInstalled, this,
                                                  AQVString(kDuplexer), deviceURI, _1));
        readers.emplace(AQVString(kLowerTray), std::bind(&AInstallableOptionsUpdater::ReadLowerTrayInstalled, this,
                                                   AQVString(kLowerTray), deviceURI, _1));
        for (char const* pen : {kPenConfigOptions, kPenConfig}) {
            readers.emplace(
                AQVString(pen), std::bind(&AInstallableOptionsUpdater::ReadPenConfig, this, AQVString(pen), deviceURI, _1));
        }
    }

    void CollectInstalledPPDReaders(ppd_file_s* installed, ReaderTable& readers) override
    {
        readers.clear();
        for (char const* keyword : {kDuplexer, kLowerTray, kPenConfigOptions, kPenConfig}) {
            readers.emplace(AQVString(keyword),
                std::bind(&AInstallableOptionsUpdater::ReadInstalledOptionDefault, this, AQVString(keyword), installed, _1));
        }
    }

    void CollectPPDWriters(IPPD* document, WriterTable& writers) override
    {
        writers.clear();
        for (char const* keyword : {kDuplexer, kLowerTray, kPenConfigOptions, kPenConfig}) {
            writers.emplace(AQVString(keyword),
                std::bind(&AInstallableOptionsUpdater::WritePPDOptionDefault, this, document, AQVString(keyword), _1));
        }
    }

    // The lower tray has no driver default.
    void CollectDefaultsWriters(DriverDefaults* defaults, WriterTable& writers) override
    {
        writers.clear();
        for (char const* keyword : {kDuplexer, kPenConfigOptions, kPenConfig}) {
            writers.emplace(AQVString(keyword),
                std::bind(&AInstallableOptionsUpdater::WriteDefault, this, defaults, AQVString(keyword), _1));
        }
    }

private:
    // The status when the input has one with a source; null otherwise.
    IPPDPrinterStatus* InitializedStatus() const
    {
        IPPDPrinterInfo* info = GetPrinterInfo();
        IPPDPrinterStatus* status = info != nullptr ? info->GetPrinterStatus() : nullptr;
        return status != nullptr && status->IsInitialized() ? status : nullptr;
    }

    static void Refresh(IPPDPrinterStatus* status)
    {
        try {
            status->Update();
        } catch (...) {
            // The values of the last refresh stay.
        }
    }

    static void SetBool(bool present, AQVString& value) { value = AQVString(present ? "True" : "False"); }

    bool ReadDuplexerInstalled(AQVString const&, AQVString const& deviceURI, AQVString& value) const
    {
        bool present = true;
        try {
            IPPDPrinterStatus* status = InitializedStatus();
            if (status != nullptr) {
                Refresh(status);
                trvutils::ADictionary const snapshot = status->GetSnapshot();
                present = BoolOf(ValueOf(snapshot.Get(), "duplexer-present"));
            } else if (!AskPlugInForDuplexer(deviceURI, present)) {
                return false;
            }
        } catch (...) {
            return false;
        }
        SetBool(present, value);
        return true;
    }

    bool ReadLowerTrayInstalled(AQVString const&, AQVString const&, AQVString& value) const
    {
        try {
            IPPDPrinterStatus* status = InitializedStatus();
            if (status == nullptr) {
                return false;
            }
            Refresh(status);
            trvutils::ADictionary const snapshot = status->GetSnapshot();
            CFTypeRef sources = ValueOf(snapshot.Get(), "mediasource-info");
            if (sources == nullptr || CFGetTypeID(sources) != CFArrayGetTypeID()) {
                return false;
            }
            auto const array = static_cast<CFArrayRef>(sources);
            for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
                CFTypeRef element = CFArrayGetValueAtIndex(array, i);
                if (element == nullptr || CFGetTypeID(element) != CFDictionaryGetTypeID()) {
                    continue;
                }
                auto const source = static_cast<CFDictionaryRef>(element);
                CFTypeRef type = ValueOf(source, "mediasource-type");
                int typeNumber = 0;
                if (type == nullptr || CFGetTypeID(type) != CFNumberGetTypeID() ||
                    !CFNumberGetValue(static_cast<CFNumberRef>(type), kCFNumberIntType, &typeNumber) ||
                    typeNumber != 1) {
                    continue;
                }
                SetBool(BoolOf(ValueOf(source, "mediasource-present")), value);
                return true;
            }
            return false;
        } catch (...) {
            return false;
        }
    }

    bool ReadPenConfig(AQVString const&, AQVString const&, AQVString& value) const
    {
        try {
            IPPDPrinterInfo* info = GetPrinterInfo();
            IPPDPrinterStatus* status = info != nullptr ? info->GetPrinterStatus() : nullptr;
            if (status == nullptr) {
                return false;
            }
            status->UpdatePensConfig(nullptr);
            IPensConfig* config = status->GetPensConfig();
            if (config == nullptr) {
                return false;
            }
            value = config->GetName();
            return true;
        } catch (...) {
            return false;
        }
    }
};

[[maybe_unused]] bool const kRegistered = [] {
    RegisterUpdater("AInstallableOptionsUpdater", &MakeUpdater<AInstallableOptionsUpdater>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
