/*
 * Checks that an event survives Encode and Decode, and that Decode refuses damaged bytes with a
 * stated reason. Sample and OneText build events to encode, some tests then alter the bytes, and
 * DecodeText passes them on. IsUTF8 is also tested on its own, at the edges of valid sequences.
 */
#include "LaunchEvent/LaunchEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using launchevent::Decode;
using launchevent::Encode;
using launchevent::Event;

// Mixes texts of the default type and of type TEXT with a list that has a non-ASCII item. The list
// stays last, because a later test finds a tag in it by searching from the end.
Event Sample() {
  Event event{"aevt", "oapp", {}};
  event.AddText("pURI", "usb://Varnholt/Quenby%20600?serial=A1");
  event.AddText("----", "USB;MDL:Quenby 600;", "TEXT");
  event.AddText("odoc", "DiscPrinting");
  event.AddList("AKWP", {"a", "b", "\xC3\xA9t\xC3\xA9"});
  return event;
}

bool DecodeText(const std::string& bytes, Event& event, std::string& error) {
  return Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), event, error);
}

TEST(LaunchEventTest, RoundTripKeepsClassParametersTypesAndListOrder) {
  const std::string bytes = Encode(Sample());
  Event decoded;
  std::string error;
  ASSERT_TRUE(DecodeText(bytes, decoded, error)) << error;
  EXPECT_EQ(decoded.eventClass, "aevt");
  EXPECT_EQ(decoded.eventID, "oapp");
  ASSERT_EQ(decoded.parameters.size(), 4u);
  EXPECT_EQ(decoded.Find("pURI")->text, "usb://Varnholt/Quenby%20600?serial=A1");
  EXPECT_EQ(decoded.Find("----")->type, "TEXT");
  EXPECT_EQ(decoded.Find("AKWP")->type, "list");
  EXPECT_EQ(decoded.Find("AKWP")->items, (std::vector<std::string>{"a", "b", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(decoded.Find("prdt"), nullptr);
}

TEST(LaunchEventTest, EveryTruncationIsRefused) {
  const std::string bytes = Encode(Sample());
  // Runs from no bytes to one byte short of the whole. The error string is new in each pass, so a
  // reason left from an earlier cut cannot satisfy the check.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    Event decoded;
    std::string error;
    EXPECT_FALSE(DecodeText(bytes.substr(0, size), decoded, error)) << size;
    EXPECT_FALSE(error.empty());
  }
}

// An event of one text parameter with the given type and bytes.
std::string OneText(const std::string& type, const std::string& text) {
  Event event{"aevt", "oapp", {}};
  event.AddText("odoc", text, type);
  return Encode(event);
}

TEST(LaunchEventTest, BadEventsAreRefusedWithTheirReason) {
  Event many{"aevt", "oapp", {}};
  // The <= adds one parameter over the limit. They share a keyword, yet the expected reason is
  // their number.
  for (std::size_t i = 0; i <= launchevent::kMaxParameters; ++i)
    many.AddText("odoc", "x");
  Event longList{"aevt", "oapp", {}};
  longList.AddList("AKWP", std::vector<std::string>(launchevent::kMaxListItems + 1, "x"));
  // The new tag is as long as the old one, so the bytes after it keep their places.
  std::string nested = Encode(Sample());
  // The first list item's type ("utf8") becomes a list.
  nested.replace(nested.rfind("utf8"), 4, "list");
  std::string listLength = Encode(Sample());
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not UTF-8", OneText("utf8", "caf\xE9"), "a text that is not UTF-8"},
      {"overlong UTF-8", OneText("TEXT", "\xC0\xAF"), "a text that is not UTF-8"},
      {"surrogate", OneText("utf8", "\xED\xA0\x80"), "a text that is not UTF-8"},
      {"unknown type", OneText("long", "1"), "a parameter of an unknown type"},
      {"too many parameters", Encode(many), "an event with too many parameters"},
      {"too many items", Encode(longList), "a list with too many items"},
      {"list in a list", nested, "a parameter of an unknown type"},
      {"trailing bytes", Encode(Sample()) + "x", "bytes after the event"},
      {"oversized", std::string(launchevent::kMaxEventBytes + 1, 'x'), "an oversized event"},
      {"other magic", "XXXX" + Encode(Sample()).substr(4), "not a launch event"},
  };
  // The reason is compared too, as a case refused for another cause would prove nothing. The
  // oversized filler is no event at all, yet its size must be the reason given.
  for (const auto& c : cases) {
    Event decoded;
    std::string error;
    EXPECT_FALSE(DecodeText(c.bytes, decoded, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
}

TEST(LaunchEventTest, ValidUTF8IsTaken) {
  for (const char* text : {"", "plain", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x96\xA8", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(launchevent::IsUTF8(text)) << text;
  }
  // F4 90 80 80 would be U+110000, one past the last code point, which F4 8F BF BF above encodes.
  // The others are two cut sequences, a byte UTF-8 does not use and a continuation byte without a
  // lead.
  for (const char* text : {"\xC3", "\xE2\x82", "\xF4\x90\x80\x80", "\xFF", "\x80"}) {
    EXPECT_FALSE(launchevent::IsUTF8(text));
  }
}

}  // namespace
