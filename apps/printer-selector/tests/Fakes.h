// Stand-ins for the model database and the preferences in the list tests.
#ifndef PRINTERSELECTOR_TESTS_FAKES_H
#define PRINTERSELECTOR_TESTS_FAKES_H

#include <PrinterSelector/ModelCatalog.h>
#include <PrinterSelector/SavedPrinters.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace selector::test {

// Models by name.
class FakeCatalog : public ModelCatalog {
public:
    // Set to false to act as a database that could not be opened.
    bool opened = true;
    std::map<std::string, ModelFacts> models;
    bool Opened() override { return opened; }
    std::optional<ModelFacts> Facts(tolvast::PrinterAddress* address) override
    {
        // No address, or an address without a model, gives no facts, the same answer as for a
        // model that is not in the map. The name must match exactly. The map is read anew on each
        // call, so a test can change a model between two filter runs.
        if (!address || !address->GetPrinterModel())
            return std::nullopt;
        const auto it = models.find(*address->GetPrinterModel());
        if (it == models.end())
            return std::nullopt;
        return it->second;
    }
};

// The facts of a model that has no picture or driver.
inline ModelFacts Facts(int family, bool hasGeneral, bool generalEmpty, bool hasModuleStrings)
{
    ModelFacts facts;
    facts.family = family;
    facts.hasGeneral = hasGeneral;
    facts.generalEmpty = generalEmpty;
    facts.hasModuleStrings = hasModuleStrings;
    return facts;
}

// Keeps the saved entries in a plain vector that tests fill and inspect directly. An entry may be
// nullopt and still holds its index.
class MemoryStore : public SavedPrinterStore {
public:
    std::vector<std::optional<std::string>> entries;
    std::optional<std::string> last;
    std::vector<std::optional<std::string>> Read() override { return entries; }
    void Append(const std::string& address) override { entries.push_back(address); }
    // The index must be below the size, as erasing at the end is undefined; later entries move
    // down by one. ReplaceAt checks its index and throws instead.
    void RemoveAt(std::size_t index) override { entries.erase(entries.begin() + static_cast<long>(index)); }
    void ReplaceAt(std::size_t index, const std::string& address) override { entries.at(index) = address; }
    std::optional<std::string> LastLaunched() override { return last; }
    void SetLastLaunched(const std::string& address) override { last = address; }
};

}  // namespace selector::test

#endif
