// The lookup tables through which the dictionary decoder reads booleans
// from numbers and texts.
#ifndef JOBSETTINGS_SRC_BOOLEANTABLES_H
#define JOBSETTINGS_SRC_BOOLEANTABLES_H

#include <CoreFoundation/CFString.h>

#include <cstddef>

namespace com_trv_cups_disc_printer_util_1_0_0 {

struct BooleanNumberEntry {
    int key;
    bool value;
};

struct BooleanTextEntry {
    CFStringRef key;
    bool value;
};

// Sorted by key: 0 and 1.
BooleanNumberEntry const* GetBooleanNumberTable(std::size_t& count);
// Sorted by plain string comparison: "FALSE", "TRUE", "false", "true".
BooleanTextEntry const* GetBooleanTextTable(std::size_t& count);

// Binary search; a key that is not in the table raises AQVNotFoundException.
bool LookupInTable(BooleanNumberEntry const* table, std::size_t count, int key);
bool LookupInTable(BooleanTextEntry const* table, std::size_t count, CFStringRef key);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
