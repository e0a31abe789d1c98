/*
 * Calls the wrappers on two bundles that supply no plug-in, one made by default and one opened
 * from the source tree's data folder. Since loading never completes, the arguments do not reach
 * any plug-in code, and the answers come from the accessor alone.
 */
#include <dmf/ADMFAccessorBundle.h>

#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Without the plug-in every wrapper answers its fallback.
TEST(ADMFAccessorBundle, WithoutThePlugInEveryWrapperAnswersItsFallback)
{
    // TRV_SOURCE_DIR must be set, because a std::string cannot be built from a null pointer.
    std::string const path = std::string(std::getenv("TRV_SOURCE_DIR")) + "/data/Platterline.bundle";
    for (trvutils::ABundle const& bundle :
         {trvutils::ABundle(),
          trvutils::ABundle(trvutils::AUrl(trvutils::AQVString(path.c_str()), true, kCFURLPOSIXPathStyle))}) {
        ADMFAccessorBundle dmf(bundle);
        EXPECT_FALSE(dmf.IsLoaded());
        // Its address stands in for an engine. It is not null, so even DMEngineRelease must stop
        // at the loaded flag and not at its null check.
        int dummy = 0;
        EXPECT_EQ(dmf.DMCreateServiceInfo(CFSTR("usb://x")), nullptr);
        EXPECT_EQ(dmf.DMCreateDataChannelEngine(&dummy, 0), nullptr);
        EXPECT_FALSE(dmf.DMDataChannelOpen(&dummy));
        EXPECT_FALSE(dmf.DMDataChannelIsOpen(&dummy));
        // The void wrappers have no answer to compare; they pass by returning without touching the
        // dummy.
        dmf.DMDataChannelClose(&dummy);
        EXPECT_EQ(dmf.DMDataChannelRead(&dummy, nullptr, 4, 0.5), 0);
        EXPECT_EQ(dmf.DMDataChannelWrite(&dummy, nullptr, 4), 0);
        EXPECT_EQ(dmf.DMCreateDeviceIDEngine(&dummy), nullptr);
        EXPECT_EQ(dmf.DMCreateDeviceIDString(&dummy, kCFAllocatorDefault), nullptr);
        char byte = 0;
        int32_t length = 1;
        EXPECT_EQ(dmf.DMSideChannelDoRequest(3, &byte, &length, 1.0), 7);
        EXPECT_FALSE(dmf.DMIsSideChannelSupported());
        EXPECT_EQ(dmf.DMCreateStatusEngine(CFSTR("usb://x"), nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(dmf.DMStatusEngineCopyValue(&dummy, CFSTR("k")), nullptr);
        dmf.DMStatusEngineUpdate(&dummy);
        Boolean installed = false;
        EXPECT_EQ(dmf.DMCopyDuplexerInstalled(&dummy, &installed), 8);
        EXPECT_EQ(dmf.DMCreateModelInfo(CFSTR("usb://x")), nullptr);
        EXPECT_EQ(dmf.DMModelInfoCopyTopOffset(&dummy), nullptr);
        EXPECT_EQ(dmf.DMModelInfoCopyLeftOffset(&dummy), nullptr);
        EXPECT_EQ(dmf.DMModelInfoCopyInnerDiameter(&dummy), nullptr);
        EXPECT_EQ(dmf.DMModelInfoCopyOuterDiameter(&dummy), nullptr);
        dmf.DMEngineRelease(&dummy);
    }
}

}  // namespace
