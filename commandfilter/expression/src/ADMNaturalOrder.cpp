/*
 * Orders two numbers or two texts: 9 comes before 10, but "10" before "9", and 9 with "10" has no
 * order.
 */
#include "ADMNaturalOrder.h"

std::optional<int> ADMCompareNaturally(const ADMValue& left, const ADMValue& right) {
  if (left.isNumber() && right.isNumber())
    return static_cast<int>(
        CFNumberCompare(static_cast<CFNumberRef>(left.object()), static_cast<CFNumberRef>(right.object()), nullptr));
  if (left.isString() && right.isString())
    return static_cast<int>(
        CFStringCompare(static_cast<CFStringRef>(left.object()), static_cast<CFStringRef>(right.object()), 0));
  return std::nullopt;
}
