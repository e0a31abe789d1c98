/*
 * Finds the picture for a printer, trying the catalog's icon file first, then the driver's
 * modules, and last a generic picture. Results are kept in images_ by model name, so printers of
 * one model share one lookup. Only pictures really found are kept; a generic answer is worked out
 * afresh at the next request.
 */
#include "SelectorWindow/IconManager.h"

#include "SelectorWindow/Pictures.h"

#include <PrinterSelector/DriverModules.h>

#include <CoreServices/CoreServices.h>

#include <utility>

namespace selector {

namespace {

// The local printers folder, or nothing when it cannot be had in 255 bytes.
std::string LocalPrintersFolder()
{
    FSRef folder;
    // The true asks for the folder to be created when it does not exist yet.
    if (FSFindFolder(kLocalDomain, kPrintersFolderType, true, &folder) != noErr)
        return {};
    UInt8 path[256];
    if (FSRefMakePath(&folder, path, sizeof path) != noErr)
        return {};
    return reinterpret_cast<const char*>(path);
}

}  // namespace

IconManager::IconManager(ModelCatalog& catalog, std::string printersFolder)
    : catalog_(catalog), printersFolder_(std::move(printersFolder)), generic_(GenericPrinterPicture())
{
}

IconManager& IconManager::defaultManager()
{
    // Both objects live until the process ends. The catalog comes first because the manager keeps
    // a reference to it.
    static ModelDBCatalog* catalog = new ModelDBCatalog;
    static IconManager* manager = new IconManager(*catalog, LocalPrintersFolder());
    return *manager;
}

QImage IconManager::iconForPrinterAddress(tolvast::PrinterAddress* address)
{
    const std::optional<std::string> model = address ? address->GetPrinterModel() : std::nullopt;
    if (!model)
        return generic_;
    // Looked up before the catalog is asked, so a known model costs neither a query nor a file
    // read.
    if (const auto kept = images_.find(*model); kept != images_.end())
        return kept->second;
    const std::optional<ModelFacts> facts = catalog_.Facts(address);
    if (!facts)
        return generic_;
    QImage image = iconFromPrinterModelDB(*facts);
    if (image.isNull())
        image = iconFromDriver(*facts, *model);
    if (image.isNull())
        return generic_;  // asked again next time
    images_[*model] = image;
    return image;
}

QImage IconManager::iconFromPrinterModelDB(const ModelFacts& facts) const
{
    if (!facts.iconFile || printersFolder_.empty())
        return {};
    // A file that is missing or cannot be decoded gives a null image, which sends the caller on to
    // the driver.
    return QImage(QString::fromStdString(printersFolder_ + "/" + *facts.iconFile));
}

// The first entry of the driver's modules for the model that has a picture:
// by model name, or, without one, by the model of its device ID.
QImage IconManager::iconFromDriver(const ModelFacts& facts, const std::string& model) const
{
    if (!facts.driverFolder || facts.driverFolder->empty() || printersFolder_.empty())
        return {};
    for (const DriverEntry& entry : DriverEntriesInFolder(printersFolder_ + "/qv/" + *facts.driverFolder)) {
        // An entry with a model name is judged by that name alone; its device ID is not consulted
        // even when the name differs.
        const bool matches =
            entry.modelName ? *entry.modelName == model : entry.deviceID && ModelOfDeviceID(*entry.deviceID) == model;
        if (!matches || entry.icon.empty())
            continue;
        QImage image;
        // Data that does not decode is passed over, and the search goes on with the next matching
        // entry.
        if (image.loadFromData(entry.icon.data(), static_cast<int>(entry.icon.size())))
            return image;
    }
    return {};
}

}  // namespace selector
