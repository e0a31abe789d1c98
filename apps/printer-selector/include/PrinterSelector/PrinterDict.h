// One printer as discovery reports it: a dictionary of the printer browser's
// keys ("Model", "UserFriendlyName", "DeviceURI", "DeviceID",
// "ConnectionType", "PrinterAddress", "Params") or of the network sweep
// ("IPAddress" beside "DeviceURI", "DeviceID" and "ConnectionType"). Every
// key may be missing or of another type; the readers answer nothing then.
#ifndef PRINTERSELECTOR_PRINTERDICT_H
#define PRINTERSELECTOR_PRINTERDICT_H

#include <CoreFoundation/CFDictionary.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace selector {

class PrinterDict {
public:
    PrinterDict() = default;
    // Shares `dictionary` (retained); null makes an empty one.
    explicit PrinterDict(CFDictionaryRef dictionary);
    // A dictionary of text values; null when a text is not UTF-8.
    static std::optional<PrinterDict> FromTexts(std::initializer_list<std::pair<const char*, std::string>> texts);
    PrinterDict(const PrinterDict& other);
    PrinterDict& operator=(const PrinterDict& other);
    PrinterDict(PrinterDict&& other) noexcept;
    PrinterDict& operator=(PrinterDict&& other) noexcept;
    ~PrinterDict();

    CFDictionaryRef get() const { return dict_; }  // lent
    // The value under `key` when it is a string.
    std::optional<std::string> Text(const char* key) const;

private:
    CFDictionaryRef dict_ = nullptr;
};

}  // namespace selector

#endif
