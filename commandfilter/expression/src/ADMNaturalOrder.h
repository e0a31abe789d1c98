// The natural order of two values: numbers by value, texts by character
// code. Anything else cannot be compared.
#ifndef TRV_COMMANDFILTER_ADMNATURALORDER_H
#define TRV_COMMANDFILTER_ADMNATURALORDER_H

#include <commandfilter/ADMValue.h>

#include <optional>

// Less than 0, 0 or more than 0; nothing when the two cannot be compared.
std::optional<int> ADMCompareNaturally(const ADMValue& left, const ADMValue& right);

#endif
