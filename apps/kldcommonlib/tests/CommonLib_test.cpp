/*
 * Checks the small helpers of the common library one by one: the system version, the escaping of
 * URI parts, the device record and the log. The tests share no fixture; those that change
 * process-wide state, an environment variable or the log sink, put it back themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDFunctions.h"

namespace kld {

namespace {

TEST(CommonLibTest, SystemVersionIsTheDeviceModels)
{
    // Removed first, so that a value inherited from the shell does not stand in for the default.
    unsetenv("QV_CURRENT_SYSTEM_VERSION");
    EXPECT_EQ(SystemVersion(), 0x1068);
    setenv("QV_CURRENT_SYSTEM_VERSION", "10.4.9", 1);
    // The version's decimal digits become hexadecimal digits: "10.4.9" gives 0x10, 4 and 9,
    // together 0x1049.
    EXPECT_EQ(SystemVersion(), 0x1049);
    unsetenv("QV_CURRENT_SYSTEM_VERSION");
}

// Escapes byte by byte in UTF-8, so the two bytes of an accented letter give two escapes. "/" is
// escaped as well because the value is a single component, while "-", ".", "_" and "~" stay as
// they are.
TEST(CommonLibTest, EachValueIsEscapedAsOneURIComponent)
{
    const struct {
        const char* value;
        const char* escaped;
    } cases[] = {
        {"Quenby 600", "Quenby%20600"}, {"A&B?C#D/E", "A%26B%3FC%23D%2FE"},
        {"a-b.c_d~e", "a-b.c_d~e"},     {"100%", "100%25"},
        {"\xC3\xA9", "%C3%A9"},         {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringByAddingPercentEscapes(c.value), c.escaped) << c.value;
}

// Without a URI there is no device, even if a name is given. Equality looks at the URI alone: the
// full record equals a device made from just its URI, and a serial that differs in one character
// makes another device. The model comes from the URI, unescaped.
TEST(CommonLibTest, ADeviceNeedsAURIAndIsKnownByIt)
{
    EXPECT_FALSE(KLDDeviceInfo::deviceInfoWithDictionary({}));
    EXPECT_FALSE(KLDDeviceInfo::deviceInfoWithDictionary({{std::string(kKLDDeviceInfoNameKey), "Disc"}}));
    const auto usb = KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), "usb://Varnholt/Quenby%20600?serial=A%261"},
         {std::string(kKLDDeviceInfoNameKey), "Disc"},
         {std::string(kKLDDeviceInfoQueueIDKey), "disc"}});
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->name(), "Disc");
    EXPECT_EQ(usb->queueID(), "disc");
    EXPECT_EQ(usb->model(), "Quenby 600");
    EXPECT_EQ(usb->connectionType(), KLDDeviceInfo::kUSB);
    EXPECT_TRUE(usb->isEqual(*KLDDeviceInfo::deviceInfoWithURI("usb://Varnholt/Quenby%20600?serial=A%261")));
    EXPECT_FALSE(usb->isEqual(*KLDDeviceInfo::deviceInfoWithURI("usb://Varnholt/Quenby%20600?serial=A%262")));
    EXPECT_EQ(KLDDeviceInfo::deviceInfoWithURI("socket://192.0.2.1")->connectionType(), KLDDeviceInfo::kNetwork);
    EXPECT_EQ(KLDDeviceInfo::deviceInfoWithURI("socket://192.0.2.1")->model(), "");
    EXPECT_EQ(KLDDeviceInfo::deviceInfoWithURI("bluetooth://00:11?vendor=V")->connectionType(),
              KLDDeviceInfo::kBluetooth);
    EXPECT_EQ(KLDDeviceInfo::deviceInfoWithURI("pap://zone/Disc")->connectionType(), KLDDeviceInfo::kAppleTalk);
}

TEST(CommonLibTest, TheLogGoesToItsSinkFormatted)
{
    std::vector<std::string> lines;
    KLDSetLogSink([&](const std::string& line) { lines.push_back(line); });
    KLDLog("Created uri:%s from print queue ID:%s", "socket://192.0.2.1", "disc");
    // The sink refers to the local `lines`, so it has to be removed before the test returns.
    KLDSetLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"Created uri:socket://192.0.2.1 from print queue ID:disc"}));
}

}  // namespace

}  // namespace kld
