/*
 * Checks that text survives the trip from QString to CFString and back, and that a null CFString
 * reads as an empty QString.
 */
#include "AppKit/CFQtString.h"

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace {

TEST(CFQtStringTest, TextCrossesBothWaysUnchanged) {
  for (const QString& text : {QString(), QStringLiteral("Disc"), QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x96\xA8")}) {
    TRVCFOwner<CFStringRef> cf(appkit::CreateCFString(text));
    ASSERT_NE(cf.get(), nullptr);
    // Both count UTF-16 units: the last sample has 4 + 1 + 2 = 7.
    EXPECT_EQ(CFStringGetLength(cf), text.size());
    EXPECT_EQ(appkit::ToQString(cf), text);
  }
  EXPECT_EQ(appkit::ToQString(nullptr), QString());
}

}  // namespace
