/*
 * Checks the selector's small helpers one at a time: the refusal of a typed IPv4 address, the
 * formatter behind an octet field, text shortening, and the choice of the computer's own address
 * and network. Inputs are built by hand, so results depend neither on the machine's interfaces nor
 * on a font. The interface lists are ifaddrs records on the stack, linked through their next
 * pointers, and the text measure is a lambda that counts characters.
 */
#include <PrinterSelector/IPAddressEntry.h>
#include <PrinterSelector/LocalAddress.h>
#include <PrinterSelector/QueueListMonitor.h>
#include <PrinterSelector/Truncation.h>

#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFArray.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <vector>

namespace {

TEST(ManualIPAddress, RefusalsInRuleOrder)
{
    const struct {
        long a, b, c, d;
        const char* key;
    } cases[] = {
        {0, 0, 0, 0, "eillegalIPAddressAllZeroes"},
        {255, 255, 255, 255, "eillegalIPAddressAll255"},
        {127, 0, 0, 1, "eillegalIPAddressLoopback"},
        {0, 1, 2, 3, "eillegalIPAddressFirstOctet"},
        {224, 0, 0, 1, "eillegalIPAddressFirstOctet"},
        {256, 1, 1, 1, "eillegalIPAddressOneOrMoreOctetsGreaterThan255"},
        {10, 0, 0, 256, "eillegalIPAddressOneOrMoreOctetsGreaterThan255"},
        {10, 0, 0, 1, ""},
        {223, 255, 255, 254, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selector::IPAddressRefusal(c.a, c.b, c.c, c.d), c.key)
            << c.a << "." << c.b << "." << c.c << "." << c.d;
}

TEST(ManualIPAddress, OctetFieldTakesThreeDigitsAndAFullStopMovesOn)
{
    selector::LimitedNumberFormatter formatter(3);
    std::u32string typed;
    int exceeded = 0;
    // Both callbacks write to locals by reference, so the checks below can read what the formatter
    // told its delegate.
    formatter.SetDelegate({[&] { ++exceeded; }, [&](char32_t c) { typed += c; }});
    EXPECT_TRUE(formatter.IsPartialStringValid("192", "19"));
    // "192." is refused, and the "." is told (the dialog moves to the next field).
    EXPECT_FALSE(formatter.IsPartialStringValid("192.", "192"));
    // The "2" comes from the accepted step from "19" to "192", the "." from the refused one, so
    // the delegate hears a typed character in both cases.
    EXPECT_EQ(typed, U"2.");
    // "192" is exactly at the limit of 3 and does not count; only the fourth character does.
    EXPECT_EQ(exceeded, 1);
    // "1923" is all digits but too long; "1a" is short enough but not a number. Either fault alone
    // refuses the string.
    EXPECT_FALSE(formatter.IsPartialStringValid("1923", "192"));
    EXPECT_FALSE(formatter.IsPartialStringValid("1a", "1"));
    EXPECT_FALSE(formatter.IsPartialStringValid("\xD9\xA3", ""));  // a digit of another script
    // Empty text has to pass, or the last digit in a field could not be deleted.
    EXPECT_TRUE(formatter.IsPartialStringValid("", "1"));
}

TEST(Truncation, ShortensWithAnEllipsisInFewMeasurements)
{
    int measured = 0;
    // One unit per character ("…" counts one).
    const selector::MeasureText measure = [&](const std::string& text) {
        ++measured;
        double width = 0;
        // UTF-8 continuation bytes have 10 as their top bits and are not counted, so the three
        // bytes of the ellipsis add 1.
        for (unsigned char c : text)
            width += (c & 0xC0) != 0x80 ? 1 : 0;
        return width;
    };
    EXPECT_EQ(selector::TruncateToWidth("short", 10, measure), "short");
    // Four letters and the ellipsis measure exactly 5, so a width equal to the limit still fits.
    EXPECT_EQ(selector::TruncateToWidth("abcdefghij", 5, measure), "abcd\xE2\x80\xA6");
    // At least two characters go, whole characters only.
    EXPECT_EQ(selector::TruncateToWidth("\xC3\xA4\xC3\xB6\xC3\xBC", 2.5, measure), "\xC3\xA4\xE2\x80\xA6");
    // The ellipsis alone measures 1 and exceeds 0.5, yet it is returned: the result never shrinks
    // to empty text here.
    EXPECT_EQ(selector::TruncateToWidth("abc", 0.5, measure), "\xE2\x80\xA6");
    measured = 0;
    const std::string name(1000, 'n');
    EXPECT_EQ(selector::TruncateToWidth(name, 100, measure), std::string(99, 'n') + "\xE2\x80\xA6");
    // Dropping one character at a time from 1000 would take about 900 measurements; a search by
    // halves needs about 10, well inside this bound.
    EXPECT_LE(measured, 20);
}

TEST(LocalAddress, FirstIPv4OfAnInterfaceUpAndNotLoopback)
{
    sockaddr_in loop{}, down{}, up{}, later{};
    sockaddr_in6 six{};
    for (auto [address, text] : {std::pair{&loop, "127.0.0.1"}, std::pair{&down, "10.0.0.1"},
                                 std::pair{&up, "192.168.5.20"}, std::pair{&later, "192.168.6.1"}}) {
        address->sin_family = AF_INET;
        inet_pton(AF_INET, text, &address->sin_addr);
    }
    six.sin6_family = AF_INET6;
    // Declared last to first because each record points to the one after it. The walk starts at
    // i0, then meets i1 to i5.
    ifaddrs i5{nullptr, const_cast<char*>("e2"), IFF_UP, reinterpret_cast<sockaddr*>(&later), nullptr, {}, nullptr};
    ifaddrs i4{&i5, const_cast<char*>("e1"), IFF_UP, reinterpret_cast<sockaddr*>(&up), nullptr, {}, nullptr};
    ifaddrs i3{&i4, const_cast<char*>("e0"), 0, reinterpret_cast<sockaddr*>(&down), nullptr, {}, nullptr};
    ifaddrs i2{&i3, const_cast<char*>("e1"), IFF_UP, reinterpret_cast<sockaddr*>(&six), nullptr, {}, nullptr};
    ifaddrs i1{&i2,    const_cast<char*>("lo"), IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&loop), nullptr, {},
               nullptr};
    // An interface may have no address at all, so the pointer has to be tested before the family
    // is read.
    ifaddrs i0{&i1, const_cast<char*>("x"), IFF_UP, nullptr, nullptr, {}, nullptr};
    // i0 has no address, i1 is loopback, i2 is IPv6 and i3 is down, which leaves i4. i5 would
    // qualify too, so this also shows that the first match wins.
    EXPECT_EQ(selector::FirstIPv4Address(&i0), "192.168.5.20");
    ifaddrs onlyLoop{
        nullptr, const_cast<char*>("lo"), IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&loop), nullptr, {},
        nullptr};
    EXPECT_EQ(selector::FirstIPv4Address(&onlyLoop), std::nullopt);
    EXPECT_EQ(selector::FirstIPv4Address(nullptr), std::nullopt);
}

// The network swept: the first whose mask leaves other hosts (a /32 has
// none), with that mask.
TEST(LocalAddress, TheFirstNetworkWithOtherHosts)
{
    sockaddr_in host{}, hostMask{}, lan{}, lanMask{};
    for (auto [address, text] : {std::pair{&host, "10.0.0.9"}, std::pair{&hostMask, "255.255.255.255"},
                                 std::pair{&lan, "10.92.0.1"}, std::pair{&lanMask, "255.255.252.0"}}) {
        address->sin_family = AF_INET;
        inet_pton(AF_INET, text, &address->sin_addr);
    }
    ifaddrs second{nullptr,
                   const_cast<char*>("e1"),
                   IFF_UP,
                   reinterpret_cast<sockaddr*>(&lan),
                   reinterpret_cast<sockaddr*>(&lanMask),
                   {},
                   nullptr};
    ifaddrs first{&second,
                  const_cast<char*>("e0"),
                  IFF_UP,
                  reinterpret_cast<sockaddr*>(&host),
                  reinterpret_cast<sockaddr*>(&hostMask),
                  {},
                  nullptr};
    const std::optional<selector::LocalNetwork> network = selector::FirstIPv4Network(&first);
    ASSERT_TRUE(network);
    EXPECT_EQ(selector::DottedAddress(network->address), "10.92.0.1");
    EXPECT_EQ(network->mask, 0xFFFFFC00u);
    // Cutting the link leaves only the /32 entry, which is then answered after all: a network
    // without other hosts is the fallback, not a failure.
    second.ifa_next = nullptr;
    first.ifa_next = nullptr;
    EXPECT_EQ(selector::DottedAddress(selector::FirstIPv4Network(&first)->address), "10.0.0.9");
}

}  // namespace
