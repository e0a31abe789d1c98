// The installable options: duplex unit, lower tray and pen configuration,
// read from the printer's status (the duplex unit also through the
// device-management plug-in) or from the installed queue's PPD.
#include "APPDUpdater.h"

#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDDriverBundle.h>

#include <dmf/ADMFAccessorBundle.h>
#include <io/IPensConfig.h>
#include <jobsettings/SettingCodeNames.h>
#include <printerstatus/IPrinterStatus.h>
#include <trvutils/AArray.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

using namespace std::placeholders;

// The boolean under a key of a dictionary; raises when it is missing or of
// another type.
bool BoolUnder(CFDictionaryRef dictionary, char const* key)
{
    // Null is tested first because CFGetTypeID must not be called on a null reference.
    if (dictionary == nullptr || CFGetTypeID(dictionary) != CFDictionaryGetTypeID()) {
        throw trvutils::AQVBadParameterException("A status array element is not a dictionary");
    }
    // The temporary AQVString lives until the end of this statement, long enough for the lookup.
    // The value found is borrowed from the dictionary and is not released here.
    CFTypeRef value = CFDictionaryGetValue(dictionary, AQVString(key).GetCFString());
    // Only a real CFBoolean passes; a CFNumber of 0 or 1 raises.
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
    // Released before the result is examined, so that the failure return below does not leak the
    // service info.
    accessor.DMEngineRelease(serviceInfo);
    if (result != 0) {
        return false;
    }
    // Written only on success; on every false return the caller's value is unchanged.
    present = installed != 0;
    return true;
}

// Each Collect method fills a table from option keyword to a bound function: readers deliver a
// value as text, writers take one. The functions hold this object and the installed, document or
// defaults pointer they were given as plain pointers, so these must outlive the table. The device
// URI and the keywords are copied into them.
class AInstallableOptionsUpdater : public APPDUpdater {
public:
    void CollectDeviceReaders(AQVString const& deviceURI, ReaderTable& readers) override
    {
        // Entries from an earlier collection are dropped, so the table ends up with this updater's
        // options alone.
        readers.clear();
        readers.emplace(AQVString(kQVAutoDuplexerInstalled),
                        std::bind(&AInstallableOptionsUpdater::ReadDuplexerInstalled, this,
                                  AQVString(kQVAutoDuplexerInstalled), deviceURI, _1));
        readers.emplace(AQVString(kQVLowerTrayInstalled),
                        std::bind(&AInstallableOptionsUpdater::ReadLowerTrayInstalled, this,
                                  AQVString(kQVLowerTrayInstalled), deviceURI, _1));
        // Both pen keywords share one reader, which ignores the keyword and gives the pen
        // configuration's name for either.
        for (char const* pen : {kQVPenConfigOptions, kQVPenConfig}) {
            readers.emplace(AQVString(pen),
                            std::bind(&AInstallableOptionsUpdater::ReadPenConfig, this, AQVString(pen), deviceURI, _1));
        }
    }

    // Here one reader serves all four keywords, so the keyword bound to it decides which option's
    // default is read from the installed PPD.
    void CollectInstalledPPDReaders(PPDView const* installed, ReaderTable& readers) override
    {
        readers.clear();
        for (char const* keyword :
             {kQVAutoDuplexerInstalled, kQVLowerTrayInstalled, kQVPenConfigOptions, kQVPenConfig}) {
            readers.emplace(AQVString(keyword),
                            std::bind(&AInstallableOptionsUpdater::ReadInstalledOptionDefault, this, AQVString(keyword),
                                      installed, _1));
        }
    }

    void CollectPPDWriters(IPPD* document, WriterTable& writers) override
    {
        writers.clear();
        for (char const* keyword :
             {kQVAutoDuplexerInstalled, kQVLowerTrayInstalled, kQVPenConfigOptions, kQVPenConfig}) {
            writers.emplace(
                AQVString(keyword),
                std::bind(&AInstallableOptionsUpdater::WritePPDOptionDefault, this, document, AQVString(keyword), _1));
        }
    }

    // The lower tray has no driver default.
    void CollectDefaultsWriters(DriverDefaults* defaults, WriterTable& writers) override
    {
        writers.clear();
        for (char const* keyword : {kQVAutoDuplexerInstalled, kQVPenConfigOptions, kQVPenConfig}) {
            writers.emplace(
                AQVString(keyword),
                std::bind(&AInstallableOptionsUpdater::WriteDefault, this, defaults, AQVString(keyword), _1));
        }
    }

private:
    // The status when the input has one with a source; null otherwise.
    IPrinterStatus* ValidStatus() const
    {
        // Printer info and status may both be missing; callers get a single null for that and for
        // a status that is not valid.
        IPPDPrinterInfo* info = GetPrinterInfo();
        IPrinterStatus* status = info != nullptr ? info->GetPrinterStatus() : nullptr;
        return status != nullptr && status->IsStatusValid() ? status : nullptr;
    }

    static void Refresh(IPrinterStatus* status)
    {
        // A failed refresh must not end the reading: the callers go on to take a snapshot, which a
        // throw from here would prevent.
        try {
            status->UpdateStatus();
        } catch (...) {
            // The values of the last refresh stay.
        }
    }

    static void SetBool(bool present, AQVString& value) { value = AQVString(present ? "True" : "False"); }

    // The printer's status comes first, and the plug-in is asked only when there is no valid
    // status. A status that is valid but lacks the value, or raises, ends in false without trying
    // the plug-in. On false the value is left as it was.
    bool ReadDuplexerInstalled(AQVString const&, AQVString const& deviceURI, AQVString& value) const
    {
        // The initial true never reaches the caller: either the snapshot or the plug-in overwrites
        // it, or the method returns false first.
        bool present = true;
        try {
            IPrinterStatus* status = ValidStatus();
            if (status != nullptr) {
                Refresh(status);
                present = status->CreateSnapshot().GetValueForKey<bool>(AQVString("duplexer-present"));
            } else if (!AskPlugInForDuplexer(deviceURI, present)) {
                return false;
            }
        } catch (...) {
            return false;
        }
        SetBool(present, value);
        return true;
    }

    // Reports on the first media source of type 1 and ignores later ones: with types 0, 1, 1 the
    // element at index 1 decides. False means that no such source was found or the status could
    // not be read, which differs from a tray reported as "False".
    bool ReadLowerTrayInstalled(AQVString const&, AQVString const&, AQVString& value) const
    {
        try {
            IPrinterStatus* status = ValidStatus();
            if (status == nullptr) {
                return false;
            }
            Refresh(status);
            APrinterStatusSnapshot const snapshot = status->CreateSnapshot();
            AQVString const sources("mediasource-info");
            AQVString const type("mediasource-type");
            std::size_t const count = snapshot.GetArraySize(sources);
            for (std::size_t i = 0; i < count; ++i) {
                // The key is tested before it is read, so an element without a type is skipped
                // instead of ending the search through an exception.
                if (!snapshot.ArrayItemContainsKey(sources, i, type) ||
                    snapshot.GetArrayValueForKey<int>(sources, i, type) != 1) {
                    continue;
                }
                trvutils::AArray const list = snapshot.GetValueForKey<trvutils::AArray>(sources);
                // The cast itself checks nothing; BoolUnder tests for null and for the dictionary
                // type, and what it throws becomes false in the catch below.
                auto const source = static_cast<CFDictionaryRef>(list.GetValue(i));
                SetBool(BoolUnder(source, "mediasource-present"), value);
                return true;
            }
            return false;
        } catch (...) {
            return false;
        }
    }

    // Unlike the other two readers this one does not ask whether the status is valid; any status
    // object will do.
    bool ReadPenConfig(AQVString const&, AQVString const&, AQVString& value) const
    {
        try {
            IPPDPrinterInfo* info = GetPrinterInfo();
            IPrinterStatus* status = info != nullptr ? info->GetPrinterStatus() : nullptr;
            if (status == nullptr) {
                return false;
            }
            // The update has to come before GetPenConfig, so that the name read is the current
            // one. It is not wrapped as in Refresh: if it throws, the reading fails and no older
            // configuration is reported.
            status->UpdatePenConfig(nullptr);
            IPensConfig* config = status->GetPenConfig();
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

// Registered during static initialisation under the name by which the updater is looked up; the
// constant exists only to make that call happen.
[[maybe_unused]] bool const kInstallableOptionsUpdaterRegistered =
    RegisterUpdater("AInstallableOptionsUpdater", &MakeUpdater<AInstallableOptionsUpdater>);

}  // namespace

}  // namespace PPDGeneration
