// The icon of the printer generation that is connected: the serial number
// the printer reports tells the generation, and each has its icon in the
// installed driver bundle.
#include "APPDUpdater.h"
#include "DriverInstallPaths.h"

#include <ppdgen/IPPDPrinterInfo.h>

#include <printerstatus/IPrinterStatus.h>

namespace PPDGeneration {

namespace {

using namespace std::placeholders;

// All four tables use this one key, which is what ties a value that was read to the writer that
// stores it.
char const* const kIconPath = "APPrinterIconPath";

// Supplies the readers and writers for a single value, the icon path. Each Collect method empties
// the table it is given and adds one entry. The bound functions hold this as a plain pointer, so
// the updater must outlive the tables it has filled.
class APrinterIconUpdater : public APPDUpdater {
public:
    void CollectDeviceReaders(AQVString const& deviceURI, ReaderTable& readers) override
    {
        readers.clear();
        // std::bind copies the key and the URI, so the caller's string may go away. The reader
        // ignores both and asks the printer info for the status instead.
        readers.emplace(
            AQVString(kIconPath),
            std::bind(&APrinterIconUpdater::ReadPrinterIconPath, this, AQVString(kIconPath), deviceURI, _1));
    }

    void CollectInstalledPPDReaders(PPDView const* installed, ReaderTable& readers) override
    {
        readers.clear();
        // Only the pointer to the installed PPD is stored, so the view must still exist when the
        // reader is called.
        readers.emplace(
            AQVString(kIconPath),
            std::bind(&APrinterIconUpdater::ReadInstalledAttribute, this, AQVString(kIconPath), installed, _1));
    }

    void CollectPPDWriters(IPPD* document, WriterTable& writers) override
    {
        writers.clear();
        // The document is likewise held by pointer and must still exist when the value is written.
        writers.emplace(AQVString(kIconPath),
                        std::bind(&APrinterIconUpdater::WritePPDAttribute, this, document, AQVString(kIconPath), _1));
    }

    // The raster filter sends the key itself, without "Default".
    void CollectDefaultsWriters(DriverDefaults* defaults, WriterTable& writers) override
    {
        writers.clear();
        // The null test runs when the writer is called, not when it is collected, so the entry is
        // present even without defaults and then does nothing.
        writers.emplace(AQVString(kIconPath), [defaults](AQVString const& value) {
            if (defaults != nullptr) {
                (*defaults)[AQVString(kIconPath)] = value;
            }
        });
    }

private:
    // Errors of making the status pass to the update form's caller.
    bool ReadPrinterIconPath(AQVString const&, AQVString const&, AQVString& value) const
    {
        // value is assigned only in the last step, so each return of false leaves the caller's
        // string as it was.
        IPPDPrinterInfo* info = GetPrinterInfo();
        if (info == nullptr) {
            return false;
        }
        IPrinterStatus* status = info->GetPrinterStatus();
        if (status == nullptr || !status->IsStatusValid()) {
            return false;
        }
        // The status is refreshed before the subtype is read. A refresh that throws means no icon
        // path, not an error for the caller.
        try {
            status->UpdateStatus();
        } catch (...) {
            return false;
        }
        char const* icon = nullptr;
        // Only subtypes 1 and 2 have an icon. Any other gives false instead of a default icon, so
        // a new generation needs a case here and its file in the bundle's PrinterIcons folder.
        switch (status->GetDeviceSubtype()) {
        case 1:
            icon = "Brask.icns";
            break;
        case 2:
            icon = "Vorn.icns";
            break;
        default:
            return false;
        }
        value = GetDriverInstallPaths().bundlePath + "/Contents/Resources/PrinterIcons/" + icon;
        return true;
    }
};

[[maybe_unused]] bool const kPrinterIconUpdaterRegistered =
    RegisterUpdater("APrinterIconUpdater", &MakeUpdater<APrinterIconUpdater>);

}  // namespace

}  // namespace PPDGeneration
