// The manual IP address dialog's rules: four octet fields of at most three
// digits, and the check of the address they make.
#ifndef PRINTERSELECTOR_IPADDRESSENTRY_H
#define PRINTERSELECTOR_IPADDRESSENTRY_H

#include <cstdint>
#include <functional>
#include <string>

namespace selector {

// The string-table key of the reason an address is refused, or "" when it
// is accepted: a number above 255, 0.0.0.0, 255.255.255.255, the loopback
// network (127, this computer itself), a first number that is no host's
// (0, or above 223: multicast and reserved).
std::string IPAddressRefusal(long a, long b, long c, long d);

// A field's text formatter: digits only, up to a limit.
class LimitedNumberFormatter {
public:
    struct Delegate {
        std::function<void()> limitDidExceed;
        // Told of each character typed (the text grew by one), even when the
        // text is refused: a "." moves the focus on.
        std::function<void(char32_t)> didReceiveChar;
    };
    LimitedNumberFormatter() = default;
    explicit LimitedNumberFormatter(std::uint32_t limit) : limit_(limit) {}
    void SetDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    std::uint32_t Limit() const { return limit_; }
    void SetLimit(std::uint32_t limit) { limit_ = limit; }
    // Whether the proposed text (UTF-8) may replace the old one.
    bool IsPartialStringValid(const std::string& proposed, const std::string& original) const;

private:
    std::uint32_t limit_ = 2147483646u;
    Delegate delegate_;
};

}  // namespace selector

#endif
