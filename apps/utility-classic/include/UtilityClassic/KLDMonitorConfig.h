// The status monitor's configuration (the "Monitor" task description of a
// model), read once: values of a wrong type count as absent.
#ifndef TRV_UTILITYCLASSIC_KLDMONITORCONFIG_H
#define TRV_UTILITYCLASSIC_KLDMONITORCONFIG_H

#include <CoreFoundation/CoreFoundation.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kldclassic {

struct KLDStatusValue {
    std::optional<std::string> name;      // "name": key of the status text
    std::optional<std::string> alertMsg;  // "alertMsg": present for a critical code
};

struct KLDMonitorConfig {
    float timerInterval = 0;                   // "timerInterval", seconds
    std::optional<std::string> setupSelector;  // "setupSelector"
    std::optional<std::string> reachabilitySelector;
    std::optional<std::string> updateSelector;
    std::map<long long, KLDStatusValue> statusValues;  // "StatusValues", by code (decimal text keys)
    std::optional<std::string> supplies;               // "Supplies"
    // "zFieldChecking": identifier -> (pattern, code) in the dictionary's order of keys.
    std::map<std::string, std::vector<std::pair<std::string, long long>>> zFieldRules;
    std::string statusParserFamily;  // "StatusParserFamily": the device-state family of the status field
    // "Substitutions" stays with the alert window.

    static KLDMonitorConfig FromDictionary(CFDictionaryRef config);
};

}  // namespace kldclassic

#endif
