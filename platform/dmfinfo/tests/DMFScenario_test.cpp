// The scenario reader: what it accepts, and a readable refusal for every
// file it does not.
#include "DMFObjects.h"
#include "DMFScenario.h"

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds small property lists in memory or in a temporary folder and holds the scenario reader to
// what it makes of them. Most tests wrap a dictionary body in the XML frame, parse it, and then
// look either at a null result with its error text or at the scenario that came back. A parsed
// scenario is checked through a status engine stepped by updates, through device IDs looked up by
// update count, and through its fields. The last test goes through files, where the path leads
// every error.
std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The length goes along with the pointer, so the text needs no terminator and an empty string
// arrives as zero bytes. A refusal is a null result with the reason in `error`.
std::shared_ptr<const DMFScenario> Parse(const std::string& text, std::string& error) {
  return ParseDMFScenario(reinterpret_cast<const UInt8*>(text.data()), text.size(), error);
}

// The expected texts count the entries of "updates" from 1: in <dict/><string>x</string> the
// string is refused as item 2. A nested key is named after the key or item that holds it.
TEST(DMFScenario, RefusesWhatItCannotUseWithTheKeyNamed) {
  struct Case {
    // Taken as a whole file when it is empty or starts with "<plist"; anything else is put into
    // the frame first.
    const char* text;  // a whole file, or the body of the top dictionary
    // Only the start of the message, so the reader may add detail after it.
    const char* error;
  } const cases[] = {
      {"", "not a property list"},
      {"<plist version=\"1.0\"><array/></plist>", "the top level is not a dictionary"},
      {"<key>device-ID</key><string>x</string>", "\"device-ID\": unknown key"},
      {"<key>device-id</key><integer>1</integer>", "\"device-id\": not a string"},
      {"<key>bidi</key><string>yes</string>", "\"bidi\": not a boolean"},
      {"<key>status</key><array/>", "\"status\": not a dictionary"},
      {"<key>updates</key><dict/>", "\"updates\": not an array"},
      {"<key>updates</key><array><dict/><string>x</string></array>", "\"updates\" item 2: not a dictionary"},
      {"<key>model-info</key><dict><key>inner-diameter</key><real>2.5</real></dict>",
       "\"model-info\" \"inner-diameter\": not an integer"},
      {"<key>model-info</key><dict><key>diameter</key><integer>1</integer></dict>",
       "\"model-info\" \"diameter\": unknown key"},
      {"<key>data-channel</key><dict><key>stall-after</key><integer>-1</integer></dict>",
       "\"data-channel\" \"stall-after\": negative"},
      {"<key>data-channel</key><dict><key>write-timeout</key><real>601</real></dict>",
       "\"data-channel\" \"write-timeout\": not between 0 and 600 seconds"},
      {"<key>data-channel</key><dict><key>record</key><string></string></dict>",
       "\"data-channel\" \"record\": not a file path"},
      {"<key>data-channel</key><dict><key>read-data</key><true/></dict>",
       "\"data-channel\" \"read-data\": neither data nor a string"},
      {"<key>updates</key><array><dict/><dict><key>device-id</key><data>AA==</data></dict></array>",
       "\"updates\" item 2 \"device-id\": not a string"},
      {"<key>updates</key><array><dict><key>silent</key><real>-1</real></dict></array>",
       "\"updates\" item 1 \"silent\": not between 0 and 600 seconds"},
      {"<key>updates</key><array><dict><key>mute</key><string>2</string></dict></array>",
       "\"updates\" item 1 \"mute\": not a number"},
      {"<key>updates</key><array><dict><key>silent</key><integer>1</integer><key>mute</key><integer>1</integer>"
       "</dict></array>",
       "\"updates\" item 1: both \"silent\" and \"mute\""},
  };
  for (const Case& c : cases) {
    // rfind with position 0 matches at the very start only, so a "<plist" further in would not
    // count.
    std::string const text = std::string(c.text).rfind("<plist", 0) == 0 || *c.text == '\0' ? c.text : Plist(c.text);
    std::string error;
    EXPECT_EQ(Parse(text, error), nullptr) << c.text;
    // An error shorter than the expected text is compared whole and fails.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
  }
  std::string error;
  // One byte over the limit. Blanks are no property list either, so the exact message below shows
  // that the size is what gets reported.
  std::string const big(kDMFScenarioMaxBytes + 1, ' ');
  EXPECT_EQ(Parse(big, error), nullptr);
  EXPECT_EQ(error, "larger than 1048576 bytes");
}

TEST(DMFScenario, UpdatesStepThroughTheirListOverTheCommonValues) {
  std::string error;
  auto scenario = Parse(Plist("<key>status</key><dict><key>printer-state</key><string>kIdleState</string>"
                              "<key>pens-count</key><integer>2</integer></dict>"
                              "<key>updates</key><array>"
                              "<dict><key>printer-state</key><string>kCDMissingErrorState</string></dict>"
                              "<dict/></array>"),
                        error);
  ASSERT_NE(scenario, nullptr) << error;
  auto engine = DMFCreateStatusEngine(scenario, 1.0);
  // Before the first update and at it: the first entry; then the second,
  // which falls back to the common values; after the last it stays there.
  const char* const expected[] = {"kCDMissingErrorState", "kCDMissingErrorState", "kIdleState", "kIdleState"};
  // Each pass looks first and updates last, so pass i sees the engine after i updates, counting
  // from 0.
  for (const char* state : expected) {
    TRVCFOwner<CFTypeRef> value(engine->CopyValue(CFSTR("printer-state")));
    ASSERT_NE(value.get(), nullptr);
    TRVCFOwner<CFStringRef> want(CFStringCreateWithCString(nullptr, state, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFEqual(value, want)) << state;
    // Only the common values hold this key, so finding it in every pass shows that an entry
    // replaces single keys, not the whole status.
    TRVCFOwner<CFTypeRef> count(engine->CopyValue(CFSTR("pens-count")));
    EXPECT_NE(count.get(), nullptr);
    EXPECT_EQ(engine->CopyValue(CFSTR("missing-pens")), nullptr);
    engine->Update();
  }
}

TEST(DMFScenario, AnUpdateMayGiveItsOwnDeviceIDOverTheScenarios) {
  std::string error;
  auto scenario = Parse(Plist("<key>device-id</key><string>MDL:Quenby;S:common;</string>"
                              "<key>updates</key><array>"
                              "<dict><key>device-id</key><string>MDL:Quenby;S:first;</string></dict>"
                              "<dict><key>silent</key><integer>3</integer></dict>"
                              "<dict><key>mute</key><real>2.5</real></dict></array>"),
                        error);
  ASSERT_NE(scenario, nullptr) << error;
  // Counted as the status values are: before the first update and at it,
  // the first entry; after the last, the last.
  const char* const expected[] = {"MDL:Quenby;S:first;", "MDL:Quenby;S:first;", "MDL:Quenby;S:common;",
                                  "MDL:Quenby;S:common;", "MDL:Quenby;S:common;"};
  // `done` is the number of updates made: 0 and 1 give the first entry, 2 the second, 3 the third,
  // and 4 is past the end.
  for (std::size_t done = 0; done < 5; ++done) {
    TRVCFOwner<CFStringRef> want(CFStringCreateWithCString(nullptr, expected[done], kCFStringEncodingUTF8));
    // The null test comes first because CFEqual must not be given a null reference.
    EXPECT_TRUE(scenario->DeviceIDAt(done) && CFEqual(scenario->DeviceIDAt(done), want)) << done;
  }
  // Every entry has its cue, even one that sets neither time; the indexes below rely on the count,
  // hence the ASSERT.
  ASSERT_EQ(scenario->updateCues.size(), 3u);
  // A time the entry leaves out reads as 0.
  EXPECT_EQ(scenario->updateCues[0].silent, 0.0);
  // An integer is accepted for seconds as well as a real. Both 3.0 and 2.5 are exact in binary, so
  // plain equality holds.
  EXPECT_EQ(scenario->updateCues[1].silent, 3.0);
  EXPECT_EQ(scenario->updateCues[1].mute, 0.0);
  EXPECT_EQ(scenario->updateCues[2].mute, 2.5);
  // Without a device ID anywhere there is none.
  scenario = Parse(Plist("<key>updates</key><array><dict/></array>"), error);
  ASSERT_NE(scenario, nullptr) << error;
  EXPECT_EQ(scenario->DeviceIDAt(1), nullptr);
}

TEST(DMFScenario, FilesAreReadWithTheirPathInEveryError) {
  testsupport::TempFolder folder;
  std::string error;
  EXPECT_EQ(LoadDMFScenario(folder / "none.plist", error), nullptr);
  EXPECT_EQ(error, folder / "none.plist" + ": No such file or directory");
  // The folder itself stands in for a path that exists but is no regular file.
  EXPECT_EQ(LoadDMFScenario(folder.Path(), error), nullptr);
  EXPECT_EQ(error, folder.Path() + ": not a regular file");
  testsupport::WriteFile(folder / "bad.plist", Plist("<key>bidi</key><integer>1</integer>"));
  EXPECT_EQ(LoadDMFScenario(folder / "bad.plist", error), nullptr);
  EXPECT_EQ(error, folder / "bad.plist" + ": \"bidi\": not a boolean");
  testsupport::WriteFile(folder / "good.plist", Plist("<key>bidi</key><true/>"));
  auto scenario = LoadDMFScenario(folder / "good.plist", error);
  ASSERT_NE(scenario, nullptr) << error;
  EXPECT_TRUE(scenario->bidi);
  // A file of many read pieces is read whole, up to the bound.
  std::size_t const pad = kDMFScenarioMaxBytes - Plist("<key>bidi</key><true/>").size();
  // The padding goes inside the frame, which makes the file exactly kDMFScenarioMaxBytes long. The
  // key comes after the blanks, so a read that stopped early would lose it.
  testsupport::WriteFile(folder / "padded.plist", Plist(std::string(pad, ' ') + "<key>bidi</key><true/>"));
  scenario = LoadDMFScenario(folder / "padded.plist", error);
  ASSERT_NE(scenario, nullptr) << error;
  EXPECT_TRUE(scenario->bidi);
}

}  // namespace
