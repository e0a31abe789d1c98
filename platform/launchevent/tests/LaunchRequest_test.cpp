/*
 * Checks how events become launch requests and how address texts become a type with pairs. Events
 * are built in memory and given straight to ReadLaunchRequest, with no encoding in between. The
 * address cases compare whole maps, so an unexpected extra pair fails as surely as a missing one.
 */
#include "LaunchEvent/LaunchRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using launchevent::Event;

TEST(LaunchRequest, ReadsThePrinterAndTheActionOfAnOpenOrReopenEventOnly) {
  Event open{"aevt", "oapp", {}};
  open.AddText("prdt", "disc_1");
  open.AddText("pURI", "usb://V/M?serial=1");
  open.AddText("----", "USB;MDL:M;");
  open.AddText("odoc", "clean&1");
  open.AddList("AKWP", {"a", "b"});
  const auto request = launchevent::ReadLaunchRequest(open);
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->reopen);
  EXPECT_EQ(request->printQueue, "disc_1");
  EXPECT_EQ(request->deviceURI, "usb://V/M?serial=1");
  EXPECT_EQ(request->address, "USB;MDL:M;");
  EXPECT_EQ(request->action, "clean&1");
  EXPECT_EQ(request->actionArguments, (std::vector<std::string>{"a", "b"}));

  // A list where a text belongs, a text where a list belongs, an empty text.
  Event odd{"aevt", "rapp", {}};
  odd.AddList("prdt", {"q"});
  odd.AddText("AKWP", "a");
  odd.AddText("pURI", "");
  const auto oddRequest = launchevent::ReadLaunchRequest(odd);
  ASSERT_TRUE(oddRequest);
  EXPECT_TRUE(oddRequest->reopen);
  EXPECT_FALSE(oddRequest->printQueue);
  EXPECT_FALSE(oddRequest->actionArguments);
  // Absent and empty differ: the list under prdt gives no value, while the empty pURI gives an
  // empty one.
  EXPECT_EQ(oddRequest->deviceURI, "");
  EXPECT_FALSE(oddRequest->address);

  // The first has the right class with another ID, the second the right ID with another class, so
  // each half of the check is tried alone.
  for (const Event& other : {Event{"aevt", "odoc", {}}, Event{"misc", "oapp", {}}})
    EXPECT_FALSE(launchevent::ReadLaunchRequest(other)) << other.eventClass << "/" << other.eventID;
}

TEST(PrinterAddress, ReadsTheTypeAndThePairsWithinItsBounds) {
  const struct {
    std::string text;
    std::string type;
    std::map<std::string, std::string, std::less<>> pairs;
  } cases[] = {
      {"USB;MANUFACTURER:V;MDL:M;SN:S;", "USB", {{"MANUFACTURER", "V"}, {"MDL", "M"}, {"SN", "S"}}},
      {"TCP;IP:10.0.0.7;ZCFName:Desk:2", "TCP", {{"IP", "10.0.0.7"}, {"ZCFName", "Desk:2"}}},
      // Without a key or a value, or a colon, a component names nothing; a later pair wins.
      {"BLT;:x;Name:;ADDR;SN:1;SN:2", "BLT", {{"SN", "2"}}},
      {"MDL:M;SN:1", "MDL:M", {{"SN", "1"}}},  // the first component is the type, whatever it holds
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const auto address = launchevent::ReadPrinterAddress(c.text);
    // Even the empty text gives an address, with an empty type and no pairs.
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->type, c.type) << c.text;
    EXPECT_EQ(address->pairs, c.pairs) << c.text;
  }
  EXPECT_EQ(launchevent::ReadPrinterAddress("USB;SN:9")->Value("MDL"), "");

  // Bounds: the length, and the components read.
  EXPECT_FALSE(launchevent::ReadPrinterAddress(std::string(launchevent::kMaxAddressBytes + 1, 'x')));
  std::string many = "USB";
  // The keys differ, so the size of the map counts the pairs read.
  for (std::size_t i = 0; i < launchevent::kMaxAddressComponents + 10; ++i)
    many += ";K" + std::to_string(i) + ":v";
  const auto capped = launchevent::ReadPrinterAddress(many);
  ASSERT_TRUE(capped);
  // The type "USB" uses up one of the components allowed, which leaves one fewer for pairs. Those
  // past the bound are dropped without refusing the address.
  EXPECT_EQ(capped->pairs.size(), launchevent::kMaxAddressComponents - 1);
}

}  // namespace
