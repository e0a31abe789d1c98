// CFUUID: text round trip, equality by value, constant UUIDs shared.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFUUID.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

TEST(CFUUID, TextRoundTripAndEquality) {
  TRVCFOwner<CFStringRef> text(
      CFStringCreateWithCString(nullptr, "84ee31ab-E0D2-44FD-9246-2A1CCA45F345", kCFStringEncodingASCII));
  TRVCFOwner<CFUUIDRef> uuid(CFUUIDCreateFromString(nullptr, text));
  ASSERT_TRUE(uuid);
  TRVCFOwner<CFStringRef> back(CFUUIDCreateString(nullptr, uuid));
  char buffer[64];
  ASSERT_TRUE(CFStringGetCString(back, buffer, sizeof buffer, kCFStringEncodingASCII));
  EXPECT_STREQ(buffer, "84EE31AB-E0D2-44FD-9246-2A1CCA45F345");
  CFUUIDRef constant = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x84, 0xEE, 0x31, 0xAB, 0xE0, 0xD2, 0x44, 0xFD, 0x92,
                                                      0x46, 0x2A, 0x1C, 0xCA, 0x45, 0xF3, 0x45);
  EXPECT_TRUE(CFEqual(constant, uuid));
  EXPECT_EQ(constant, CFUUIDGetConstantUUIDWithBytes(nullptr, 0x84, 0xEE, 0x31, 0xAB, 0xE0, 0xD2, 0x44, 0xFD, 0x92,
                                                     0x46, 0x2A, 0x1C, 0xCA, 0x45, 0xF3, 0x45));
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
  EXPECT_EQ(bytes.byte0, 0x84);
  EXPECT_EQ(bytes.byte15, 0x45);
  TRVCFOwner<CFUUIDRef> other(CFUUIDCreate(nullptr));
  EXPECT_FALSE(CFEqual(other, uuid));
}

TEST(CFUUID, MalformedTextsAreRefused) {
  for (const char* bad : {"", "84EE31AB-E0D2-44FD-9246-2A1CCA45F34", "84EE31AB-E0D2-44FD-9246_2A1CCA45F345",
                          "84EE31AB-E0D2-44FD-9246-2A1CCA45F3G5"}) {
    TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, bad, kCFStringEncodingASCII));
    EXPECT_FALSE(TRVCFOwner<CFUUIDRef>(CFUUIDCreateFromString(nullptr, text))) << bad;
  }
}
