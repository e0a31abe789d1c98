// Bonjour resolution. Without BONJOUR_SERVICE only what needs no daemon
// runs; tests/bonjour.sh runs the rest against a private avahi-daemon that
// publishes BONJOUR_SERVICE at BONJOUR_ADDRESS.
#include <Tolvast/RKNetService.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace tolvast;

namespace {

// A null reference reads as "(nil)", so an expectation can tell a missing value from an empty
// string. A non-null argument has to be a CFString, as the cast checks nothing.
std::string TextOf(CFTypeRef s) {
  if (s == nullptr) return "(nil)";
  char buffer[256];
  CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// Keeps a null list, "(nil)", apart from an empty one, "". The list is only borrowed; releasing it
// stays with the caller.
std::string Join(CFArrayRef list) {
  if (list == nullptr) return "(nil)";
  std::string out;
  for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
    out += (i ? "," : "") + TextOf(CFArrayGetValueAtIndex(list, i));
  return out;
}

// Gives the raw bytes of a whole sockaddr_in; the family field inside them is what marks the entry
// as IPv4.
NetService::AddressData V4(const char* text) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  inet_pton(AF_INET, text, &in.sin_addr);
  return NetService::AddressData(reinterpret_cast<uint8_t*>(&in), reinterpret_cast<uint8_t*>(&in) + sizeof in);
}
NetService::AddressData V6(const char* text) {
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, text, &in6.sin6_addr);
  return NetService::AddressData(reinterpret_cast<uint8_t*>(&in6), reinterpret_cast<uint8_t*>(&in6) + sizeof in6);
}

TEST(RKNetService, AddressStringsByFamily) {
  // The entry {1, 2} is too short for a socket address of either family, and the lists expected
  // below pass over it.
  std::vector<NetService::AddressData> v6First = {V6("fe80::1"), V4("192.168.1.20"), V4("10.0.0.1"), {1, 2}};
  CFArrayRef first4 = RKNetService::AddressStrings(v6First, AF_INET, true);
  CFArrayRef all4 = RKNetService::AddressStrings(v6First, AF_INET, false);
  CFArrayRef all6 = RKNetService::AddressStrings(v6First, AF_INET6, false);
  EXPECT_EQ(Join(first4), "");  // the first address is IPv6
  EXPECT_EQ(Join(all4), "192.168.1.20,10.0.0.1");
  EXPECT_EQ(Join(all6), "fe80::1");
  CFRelease(first4);
  CFRelease(all4);
  CFRelease(all6);
}

TEST(RKNetService, TimeoutsAndStateBeforeResolving) {
  RKNetService service(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), CFSTR("Nobody"));
  EXPECT_EQ(service.timeout(), 1u);
  // Fractions are cut off, not rounded, so 2.7 reads back as 2; a negative time-out is held at 0.
  service.setTimeout(2.7f);
  EXPECT_EQ(service.timeout(), 2u);
  service.setTimeout(-1.0f);
  EXPECT_EQ(service.timeout(), 0u);
  EXPECT_EQ(service.synchronousResolveIpAddress(), nullptr);  // time-out 0: at once
  EXPECT_EQ(service.getIPv4Addresses(), nullptr);
  // The caller releases the string from name(), whereas the list from getIPv4Addresses() is not
  // released anywhere in these tests.
  CFStringRef name = service.name();
  EXPECT_EQ(TextOf(name), "Nobody");
  CFRelease(name);
}

TEST(RKNetService, ResolvesAPublishedPrinter) {
  const char* published = std::getenv("BONJOUR_SERVICE");
  const char* address = std::getenv("BONJOUR_ADDRESS");
  if (published == nullptr || address == nullptr) GTEST_SKIP() << "no private avahi-daemon (tests/bonjour.sh)";
  CFStringRef name = CFStringCreateWithCString(nullptr, published, kCFStringEncodingUTF8);
  RKNetService service(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), name);
  // The service has to keep the name by itself, as this reference is gone before anything is
  // resolved.
  CFRelease(name);
  service.setTimeout(5);
  CFArrayRef found = service.synchronousResolveIpAddress();
  EXPECT_EQ(Join(found), address);
  if (found) CFRelease(found);
  EXPECT_EQ(Join(service.getIPv4Addresses()), address);

  // A name nobody publishes ends in null, not in an empty list, once the two seconds are over.
  RKNetService unknown(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), CFSTR("No Such Printer"));
  unknown.setTimeout(2);
  EXPECT_EQ(unknown.synchronousResolveIpAddress(), nullptr);
  EXPECT_EQ(unknown.getIPv4Addresses(), nullptr);

  // The asynchronous form answers through the delegate.
  struct Waiter : RKNetService::Delegate {
    int calls = 0;
    void netServiceDidResolveIpAddress(RKNetService*) override { ++calls; }
  } waiter;
  CFStringRef againName = CFStringCreateWithCString(nullptr, published, kCFStringEncodingUTF8);
  RKNetService again(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), againName);
  CFRelease(againName);
  // The waiter is declared before the service, so it is destroyed after the service that was given
  // its address.
  again.setDelegate(&waiter);
  again.setTimeout(5);
  again.asynchrornousResolveIpAddress();
  // The answer arrives while this thread's run loop runs. Forty passes of at most 0.25 s wait up
  // to 10 s, twice the time-out, and the first call ends the loop.
  for (int i = 0; i < 40 && waiter.calls == 0; ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.25, true);
  EXPECT_EQ(waiter.calls, 1);
  EXPECT_EQ(Join(again.getIPv4Addresses()), address);
}

}  // namespace
