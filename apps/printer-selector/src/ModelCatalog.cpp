/*
 * Looks up what the printer model database knows about an address and copies it into a plain
 * ModelFacts. Facts needs a database that is loaded and holds at least one model, and otherwise
 * answers nothing. The facts taken from the model's "General" dictionary are set only when that
 * entry really is a dictionary.
 */
#include "PrinterSelector/ModelCatalog.h"

#include <Tolvast/PrinterModelDB.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <CFStringText.h>

#include <string>

namespace selector {

tolvast::PrinterModelDB* ModelDBCatalog::Database()
{
    // A database held in db_ takes precedence over the one the library hands out.
    return db_ ? db_ : tolvast::PrinterModelDB::GetPrinterModelDB();
}

bool ModelDBCatalog::Opened()
{
    tolvast::PrinterModelDB* db = Database();
    return db && db->loaded() && db->modelCount() > 0;
}

std::optional<ModelFacts> ModelDBCatalog::Facts(tolvast::PrinterAddress* address)
{
    if (!Opened() || !address)
        return std::nullopt;
    tolvast::PrinterModelDBIterator iterator(Database());
    CFDictionaryRef model = nullptr;
    // Success with a null dictionary counts as no model too.
    if (!iterator.RetrieveModelDictionary(address, &model) || !model)
        return std::nullopt;
    ModelFacts facts;
    facts.family = tolvast::PrinterModelDBIterator::GetFamilyID(model);
    const void* general = CFDictionaryGetValue(model, CFSTR("General"));
    if (general && CFGetTypeID(general) == CFDictionaryGetTypeID()) {
        const auto dict = static_cast<CFDictionaryRef>(general);
        facts.hasGeneral = true;
        facts.generalEmpty = CFDictionaryGetCount(dict) == 0;
        CFArrayRef strings = nullptr;
        // Only whether the array is there matters; its contents are not read.
        facts.hasModuleStrings =
            tolvast::PrinterModelDBIterator::GetDictionaryArrayKey(dict, CFSTR("Module Strings"), &strings);
        const void* folder = CFDictionaryGetValue(dict, CFSTR("Printer Driver Path Component"));
        std::string text;
        if (folder && CFGetTypeID(folder) == CFStringGetTypeID() &&
            cftext::CString(static_cast<CFStringRef>(folder), text))
            facts.driverFolder = text;
    }
    tolvast::Str255 icon = {};
    // A Pascal string: the first byte is the length and the text follows without relying on a NUL,
    // so a first byte of 8 takes bytes 1 to 8. Length 0 leaves iconFile unset.
    if (iterator.GetPrinterIconFile(address, &icon) && icon[0] > 0)
        facts.iconFile = std::string(reinterpret_cast<const char*>(icon.data() + 1), icon[0]);
    return facts;
}

}  // namespace selector
