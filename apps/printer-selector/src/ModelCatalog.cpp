#include "PrinterSelector/ModelCatalog.h"

#include <Tolvast/PrinterModelDB.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>

namespace selector {

tolvast::PrinterModelDB* ModelDBCatalog::Database()
{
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
        facts.hasModuleStrings =
            tolvast::PrinterModelDBIterator::GetDictionaryArrayKey(dict, CFSTR("Module Strings"), &strings);
    }
    return facts;
}

}  // namespace selector
