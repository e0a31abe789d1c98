#include "LaunchEvent/DeviceURI.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using launchevent::SocketURIForm;

// Addresses as the selector writes them, and as anyone who can send a
// launch event may: every value must stay in its part of the URI, or give
// no URI at all, whichever application reads it.
TEST(DeviceURI, KeepsEachValueInItsPartOrGivesNone) {
  const struct {
    const char* address;
    std::optional<std::string> uri;   // a network URI ending after the host
    const char* withModel = nullptr;  // ending with the vendor and model, where that differs
  } cases[] = {
      // Ordinary addresses.
      {"USB;MANUFACTURER:Varnholt;MDL:Quenby 600;SN:A1;", "usb://Varnholt/Quenby%20600?serial=A1"},
      {"TCP;IP:192.0.2.8;MDL:Disc Printer;", "socket://192.0.2.8",
       "socket://192.0.2.8?vendor=qv&product=Disc%20Printer"},
      {"ZCF;IP:disc-7.local:9100;ZCFName:Desk;", "socket://disc-7.local:9100",
       "socket://disc-7.local:9100?vendor=qv&product="},
      {"BLT;ADDR:00:11:22:33:44:55;MANUFACTURER:Varn holt;MDL:Q&6;",
       "bluetooth://00:11:22:33:44:55?vendor=Varn%20holt&product=Q%266"},
      {"USB;MDL:M;", "usb:///M?serial="},  // missing names count as empty
      {"ATK;Name:Desk;", std::nullopt},
      // USB names: escaped, whatever they hold (non-ASCII, "/", "?", "#", "@", "%").
      {"USB;MANUFACTURER:V\xC3\xA4rn/holt;MDL:Q?6#7;SN:1@2%3;", "usb://V%C3%A4rn%2Fholt/Q%3F6%237?serial=1%402%253"},
      // IPv6: in brackets, the zone's "%" escaped.
      {"TCP;IP:fe80::1%en0;", "socket://[fe80::1%25en0]", "socket://[fe80::1%25en0]?vendor=qv&product="},
      {"ZCF;IP:2001:db8::7;MDL:P;", "socket://[2001:db8::7]", "socket://[2001:db8::7]?vendor=qv&product=P"},
      // A network address that is no host: no URI.
      {"TCP;IP:192.0.2.8/admin;", std::nullopt},
      {"TCP;IP:192.0.2.8?vendor=Other;", std::nullopt},
      {"TCP;IP:192.0.2.8#x;", std::nullopt},
      {"TCP;IP:user@192.0.2.8;", std::nullopt},
      {"TCP;IP:192.0.2.8%2F;", std::nullopt},
      {"TCP;IP:192.0.2.8:x;", std::nullopt},
      {"TCP;IP:fe80::1::2;", std::nullopt},
      {"TCP;IP:192.0.2.8 ;", std::nullopt},
      {"ZCF;IP:d\xC3\xAFsc.local;", std::nullopt},
      {"TCP;Name:Desk;", std::nullopt},
      // A Bluetooth hardware address as it is, or none.
      {"BLT;ADDR:00:11:22?vendor=Other#;MDL:Q;", std::nullopt},
      {"BLT;MDL:Q;", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto address = launchevent::ReadPrinterAddress(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(launchevent::DeviceURIOf(*address), c.uri) << c.address;
    const std::optional<std::string> withModel = c.withModel ? std::optional<std::string>(c.withModel) : c.uri;
    EXPECT_EQ(launchevent::DeviceURIOf(*address, SocketURIForm::kVendorAndModel), withModel) << c.address;
  }
}

}  // namespace
