// What the printer list asks the printer model database.
#ifndef PRINTERSELECTOR_MODELCATALOG_H
#define PRINTERSELECTOR_MODELCATALOG_H

#include <Tolvast/PrinterAddress.h>

#include <optional>
#include <string>

namespace tolvast {
class PrinterModelDB;
}

namespace selector {

struct ModelFacts {
    int family = 0;                 // 4: the "borrane" family
    bool hasGeneral = false;        // a "General" dictionary
    bool generalEmpty = true;       // ... that holds nothing
    bool hasModuleStrings = false;  // ... with an array "Module Strings"
    // The model's picture, a file below the printers folder.
    std::optional<std::string> iconFile;
    // The folder of the model's printer driver below the maker's printers folder.
    std::optional<std::string> driverFolder;
};

class ModelCatalog {
public:
    virtual ~ModelCatalog() = default;
    // The database could be opened and holds a model.
    virtual bool Opened() = 0;
    // The facts of the address's model; nothing when it has none.
    virtual std::optional<ModelFacts> Facts(tolvast::PrinterAddress* address) = 0;
    bool IsSupported(tolvast::PrinterAddress* address) { return Opened() && Facts(address).has_value(); }
};

// The catalog of a model database (the process-wide one when none is given).
class ModelDBCatalog : public ModelCatalog {
public:
    explicit ModelDBCatalog(tolvast::PrinterModelDB* db = nullptr) : db_(db) {}
    bool Opened() override;
    std::optional<ModelFacts> Facts(tolvast::PrinterAddress* address) override;

private:
    tolvast::PrinterModelDB* Database();
    tolvast::PrinterModelDB* db_;
};

}  // namespace selector

#endif
