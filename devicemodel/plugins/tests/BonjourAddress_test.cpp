// A Bonjour queue's service resolved to the printer's address and port.
// tests/bonjour.sh of the selection framework runs this against a private
// avahi-daemon that publishes printer services at BONJOUR_ADDRESS, port
// 9100: BONJOUR_SERVICE and the names of BONJOUR_MORE ("|" between them),
// which hold spaces, brackets and letters beyond ASCII, as a scheduler's
// Bonjour queue names them once its percent escapes are read.
#include "NetworkDevice/BonjourAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(BonjourAddress, PublishedPrintersByTheirFullNames) {
  const char* service = std::getenv("BONJOUR_SERVICE");
  const char* address = std::getenv("BONJOUR_ADDRESS");
  if (service == nullptr || address == nullptr) GTEST_SKIP() << "no private avahi-daemon (tests/bonjour.sh)";
  std::vector<std::string> names{service};
  std::istringstream more(std::getenv("BONJOUR_MORE") ? std::getenv("BONJOUR_MORE") : "");
  for (std::string name; std::getline(more, name, '|');)
    names.push_back(name);
  for (const std::string& name : names) {
    const BonjourAddress found = ResolveBonjour(name, "_pdl-datastream._tcp.", "local.", 5);
    EXPECT_EQ(found.host, address) << name;
    EXPECT_EQ(found.port, 9100) << name;
  }
}

TEST(BonjourAddress, NoSuchPrinterEndsWithinItsTime) {
  if (std::getenv("BONJOUR_ADDRESS") == nullptr) GTEST_SKIP() << "no private avahi-daemon (tests/bonjour.sh)";
  const auto started = std::chrono::steady_clock::now();
  // A published name's escaped form is no service's name either.
  for (const char* name : {"No Such Printer", "Plain%20Disc%20%5BA1B2%5D"}) {
    const BonjourAddress found = ResolveBonjour(name, "_pdl-datastream._tcp.", "local.", 1);
    EXPECT_EQ(found.host, "") << name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

}  // namespace
