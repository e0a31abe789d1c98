// IEEE 1284 device-ID fields, as tables of cases.
#include <DeviceID/DMDeviceID.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Passes NULL through, so a table row can leave a key out.
CFStringRef Str(const char* s) { return s ? CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8) : nullptr; }

// The text of a new string, released; "(none)" for NULL.
std::string Take(CFStringRef s) {
  // Keeps a missing value apart from an empty one, which comes back as "".
  if (!s) return "(none)";
  char buffer[1024];
  CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  CFRelease(s);
  return buffer;
}

// Takes over the malloc'd copy; free accepts the null pointer of a missing value.
std::string TakeBytes(char* s) {
  std::string out = s ? s : "(none)";
  std::free(s);
  return out;
}

// Covers the choice of key, the blanks and the end of a value first, then how
// ParseDeviceStatusCFString combines three such lookups.
TEST(DeviceID, ValueLists) {
  struct Row {
    const char* id;
    const char* key1;
    const char* key2;
    const char* expected;
  };
  const Row rows[] = {
      {"MFG:ACME;MDL:X 100;", "MFG:", "MANUFACTURER:", "ACME"},
      {"MFG:ACME;MDL:X 100;", "MDL:", "MODEL:", "X 100"},
      {"MFG:ACME;MDL:X 100;", "DES:", "DESCRIPTION:", "(none)"},
      {"mfg: acme ;", "MFG:", "MANUFACTURER:", "acme "},  // leading blank skipped, trailing kept
      {"MFG:;MDL:X;", "MFG:", "MANUFACTURER:", ""},       // empty, not none
      {"MFG:   ", "MFG:", nullptr, ""},
      {"MFG:", "MFG:", nullptr, ""},
      {"MANUFACTURER:Varnholt;", "MFG:", "MANUFACTURER:", "Varnholt"},
      {"COMMAND SET:PCL;CMD:PJL", "CMD:", nullptr, "PJL"},  // the last field may lack its semicolon
      {"XMDL:1;MDL:2;", "MDL:", nullptr, "1"},              // a plain substring search
      {"MDL:2;", nullptr, "MDL:", "2"},
      {"MDL:2;", nullptr, nullptr, "(none)"},
  };
  for (const Row& row : rows) {
    // Keys come from the row and may be NULL, hence the guarded releases below; the ID is always
    // given.
    CFStringRef id = Str(row.id), k1 = Str(row.key1), k2 = Str(row.key2);
    EXPECT_EQ(Take(DeviceIDCreateValueList(id, k1, k2)), row.expected) << row.id << " " << (row.key1 ? row.key1 : "");
    CFRelease(id);
    if (k1) CFRelease(k1);
    if (k2) CFRelease(k2);
  }
  EXPECT_EQ(DeviceIDCreateValueList(nullptr, CFSTR("MFG:"), nullptr), nullptr);

  // The old text shows that a miss overwrites the out with NULL. It is a constant string, so
  // nothing is lost by dropping it.
  CFStringRef model = nullptr, maker = nullptr, description = CFSTR("stale");
  EXPECT_FALSE(ParseDeviceStatusCFString(CFSTR("MFG:ACME;MDL:X 100;"), &model, &maker, &description))
      << "the description is missing";
  EXPECT_EQ(Take(model), "X 100");
  EXPECT_EQ(Take(maker), "ACME");
  EXPECT_EQ(description, nullptr) << "filled with none";
  EXPECT_TRUE(ParseDeviceStatusCFString(CFSTR("MFG:ACME;MDL:X 100;"), &model, &maker, nullptr));
  EXPECT_EQ(Take(model), "X 100");
  EXPECT_EQ(Take(maker), "ACME");
  // Take has released the string, so the old pointer must not be used again.
  model = nullptr;
  EXPECT_FALSE(ParseDeviceStatusCFString(CFSTR("DES:D;"), &model, &maker, &description)) << "model missing first";
  EXPECT_EQ(Take(model), "(none)");
  EXPECT_EQ(Take(maker), "(none)");
  EXPECT_EQ(Take(description), "D") << "filled even after an earlier miss";
  // Without a device ID the function returns before it touches the outs.
  EXPECT_FALSE(ParseDeviceStatusCFString(nullptr, &model, nullptr, nullptr));
}

// The byte readers differ from the string ones in what the rows show: keys match by case, blanks
// around a value stay, and a repeated key can fill another out.
TEST(DeviceID, ByteStringFields) {
  struct Row {
    const char* id;
    const char* model;
    const char* maker;
    const char* description;
  };
  // In "MODEL:One;MODEL:Two;" the first field fills the model; the second finds it taken and falls
  // through to the description, whose test also accepts MODEL.
  const Row rows[] = {
      {"MANUFACTURER:A:B;", "(none)", "A:B", "(none)"},  // only the first colon splits
      {"MFG:ACME;MDL:X 100;DES:Disc;", "X 100", "ACME", "Disc"},
      {"MODEL:One;MODEL:Two;", "One", "(none)", "Two"},  // a second MODEL key fills the description
      {"mfg:acme;", "(none)", "(none)", "(none)"},       // keys compare exactly
      {";;MFG: spaced ;nocolon;", "(none)", " spaced ", "(none)"},
      {"", "(none)", "(none)", "(none)"},
  };
  for (const Row& row : rows) {
    char *model = nullptr, *maker = nullptr, *description = nullptr;
    EXPECT_EQ(ParseDeviceStatusString(row.id, &model, &maker, &description), 1) << row.id;
    EXPECT_EQ(TakeBytes(model), row.model) << row.id;
    EXPECT_EQ(TakeBytes(maker), row.maker) << row.id;
    EXPECT_EQ(TakeBytes(description), row.description) << row.id;
  }
  // The MDL field has no out to go to and must be passed over without ending the walk.
  char* maker = nullptr;
  EXPECT_EQ(ParseDeviceStatusString("MDL:X;MFG:Y;", nullptr, &maker, nullptr), 1) << "outs not given are left alone";
  EXPECT_EQ(TakeBytes(maker), "Y");
  EXPECT_EQ(ParseDeviceStatusString(nullptr, nullptr, &maker, nullptr), 0);

  struct Channel {
    const char* id;
    uint16_t channel;
    int expected;
  };
  // 65538 is 65536 + 2 and would pass for channel 2 if cut to 16 bits. The 20-digit number checks
  // that digits stop being added once the value exceeds 65535. In "x, 7z" the first item has no
  // number and is skipped, while the second counts as 7. An empty list does not contain channel 0.
  const Channel channels[] = {
      {"MFG:X; BD: 1, 2 ;", 2, 1},
      {"MFG:X; BD: 1, 2 ;", 1, 1},
      {"MFG:X; BD: 1, 2 ;", 3, 0},
      {"MFG:X;bd:2;", 2, 0},
      {"\tBD:x, 7z;", 7, 1},
      {"BD:65538;", 2, 0},
      {"BD:99999999999999999999;", 65535, 0},
      {"BD:1;BD:2;", 2, 0},  // the first channel field only
      {"MFG:X;", 0, 0},
      {"BD:;", 0, 0},
  };
  for (const Channel& row : channels) {
    EXPECT_EQ(CheckBiDiChannelExists(row.id, row.channel), row.expected) << row.id << " " << row.channel;
  }
  EXPECT_EQ(CheckBiDiChannelExists(nullptr, 1), 0);
}

// Checks the location as well as the length, since a length of 0 comes with two locations: -1 when
// nothing matched, and the place of the match when an anchored item was only the beginning of a
// value.
TEST(DeviceID, SupportedValues) {
  struct Row {
    const char* values;
    const char* id;
    const char* key1;
    const char* key2;
    CFIndex location, length;
  };
  // With key 1 present, "PCX, pjl" fails on PCL and then matches PJL in its second item; the range
  // starts at the blank after the comma, so it is (4, 4) and not (5, 3).
  const Row rows[] = {
      {"NVL", "MFG:X;CMD:PCL,NVL;", "CMD:", "COMMAND SET:", 0, 3},
      {"NVL2", "MFG:X;CMD:PCL,NVL;", "CMD:", "COMMAND SET:", 0, 4},  // the field item lies inside the value
      {"PCX", "MFG:X;CMD:PCL,NVL;", "CMD:", "COMMAND SET:", -1, 0},
      {"PCX, pjl", "CMD:PCL,PJL;", "CMD:", nullptr, 4, 4},
      // Key 1 missing: anchored, the value item must be the field item.
      {"nvl", "COMMAND SET:PCL,NVL;", "CMD:", "COMMAND SET:", 0, 3},
      {"NVL2", "COMMAND SET:PCL,NVL;", "CMD:", "COMMAND SET:", 0, 0},
      {"PCL", "COMMAND SET:;", "CMD:", "COMMAND SET:", -1, 0},
      {"PCL", "MFG:X;", "CMD:", "COMMAND SET:", -1, 0},
  };
  for (const Row& row : rows) {
    CFStringRef values = Str(row.values), id = Str(row.id), k1 = Str(row.key1), k2 = Str(row.key2);
    CFRange r = DeviceIDSupportedValue(values, id, k1, k2);
    EXPECT_EQ(r.location, row.location) << row.values << " in " << row.id;
    EXPECT_EQ(r.length, row.length) << row.values << " in " << row.id;
    CFRelease(values);
    CFRelease(id);
    if (k1) CFRelease(k1);
    if (k2) CFRelease(k2);
  }
  // Missing values give the same answer as values without a match.
  EXPECT_EQ(DeviceIDSupportedValue(nullptr, CFSTR("CMD:PCL;"), CFSTR("CMD:"), nullptr).location, -1);
}

}  // namespace
