// Requests to a printer: what a device's answers give, bounded by the
// bytes it really sent.
#include "ReplyingPrinter.h"
#include "USBConnection.h"
#include "USBRequests.h"

#include <gtest/gtest.h>

#include <cstring>

namespace si {
namespace {

using FakePrinter = trvusb_test::ReplyingPrinter;

std::vector<std::uint8_t> DeviceIDReply(std::size_t declared, std::size_t body) {
  std::vector<std::uint8_t> reply{static_cast<std::uint8_t>(declared >> 8), static_cast<std::uint8_t>(declared)};
  reply.resize(2 + body, 'x');
  return reply;
}

TEST(USBRequests, DeviceIDLengths) {
  FakePrinter printer;
  printer.reply = DeviceIDReply(300, 298);  // longer than the first buffer: asked again
  Text id = GetDeviceIDOverUSB(printer);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 298u);
  EXPECT_EQ(printer.lengthsAsked, (std::vector<std::uint16_t>{256, 300}));

  for (std::size_t declared : {0, 1}) {
    printer.reply = DeviceIDReply(declared, 10);
    EXPECT_FALSE(GetDeviceIDOverUSB(printer)) << declared;
  }
  // A length field that claims more than the device sent: only what came counts.
  printer.reply = DeviceIDReply(200, 20);
  id = GetDeviceIDOverUSB(printer);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 20u);
  printer.reply = DeviceIDReply(5000, 400);
  id = GetDeviceIDOverUSB(printer);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 400u);
}

TEST(USBRequests, StringDescriptors) {
  FakePrinter printer;
  struct Case {
    std::vector<std::uint8_t> reply;
    const char* text;
  } cases[] = {
      {{12, 3, 'A', 0, 'B', 0, 'C', 0, 0, 0, 0, 0}, "ABC"},  // trailing U+0000 dropped
      {{6, 3, 0, 0, 0, 0}, ""},
      {{200, 3, 'A', 0}, "A"},  // a declared length beyond the bytes sent
      {{1}, ""},
  };
  for (const Case& c : cases) {
    printer.reply = c.reply;
    Text text = CopyUSBStringDescriptor(printer, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
  }
}

TEST(USBConnection, ReadTimeOutBudget) {
  // Microseconds to the pipe's milliseconds; 0 waits without limit.
  std::pair<std::int32_t, unsigned> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1999, 1}, {500000, 500}};
  for (auto [timeout, ms] : cases)
    EXPECT_EQ(ReadBudgetMs(timeout), ms) << timeout;
}

}  // namespace
}  // namespace si
