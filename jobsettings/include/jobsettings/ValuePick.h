// A list of values together with one picked (or default) value.
#ifndef JOBSETTINGS_VALUEPICK_H
#define JOBSETTINGS_VALUEPICK_H

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

template <class T>
struct ValuePick {
    std::vector<T> values;
    T pick{};

    bool operator==(ValuePick const& other) const = default;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
