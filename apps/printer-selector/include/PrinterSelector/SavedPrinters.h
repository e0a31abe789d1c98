// The printers the user saved: the application's "List of saved printers",
// an array of printer address strings. Entries that are not texts are kept
// where they are and never read as printers.
#ifndef PRINTERSELECTOR_SAVEDPRINTERS_H
#define PRINTERSELECTOR_SAVEDPRINTERS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace selector {

class SavedPrinterStore {
public:
    virtual ~SavedPrinterStore() = default;
    // The entries in order; nothing for an entry that is not a text.
    virtual std::vector<std::optional<std::string>> Read() = 0;
    virtual void Append(const std::string& address) = 0;
    virtual void RemoveAt(std::size_t index) = 0;
    virtual void ReplaceAt(std::size_t index, const std::string& address) = 0;
    // "lastLaunchedPrinterAddress".
    virtual std::optional<std::string> LastLaunched() = 0;
    virtual void SetLastLaunched(const std::string& address) = 0;
};

// The store in the application's preferences.
class PreferencesStore : public SavedPrinterStore {
public:
    std::vector<std::optional<std::string>> Read() override;
    void Append(const std::string& address) override;
    void RemoveAt(std::size_t index) override;
    void ReplaceAt(std::size_t index, const std::string& address) override;
    std::optional<std::string> LastLaunched() override;
    void SetLastLaunched(const std::string& address) override;
};

}  // namespace selector

#endif
