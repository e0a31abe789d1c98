/*
 * Checks how connection entries are read from a bundle, looked up by URI scheme, XML key or name,
 * and used to format a device ID. One test reads the shipped bundle, and the others mainly use a
 * fixture bundle that also has entries which cannot be used. Failures are checked by exception
 * type and mostly by exact message too, so rewording a message in the code under test breaks these
 * tests.
 */
#include <io/IConnectionInfo.h>

#include "AConnectionInfo.h"

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>
#include <trvutils/UTF8Text.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <cstdlib>
#include <string>

using trvutils::ABundle;
using trvutils::AQVString;

namespace {

// The path is taken relative to TRV_SOURCE_DIR, which must be set in the environment before the
// tests run.
ABundle BundleAt(std::string const& relative)
{
    std::string const path = std::string(std::getenv("TRV_SOURCE_DIR")) + "/" + relative;
    return ABundle(trvutils::AUrl(AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
}

ABundle Fixture()
{
    return BundleAt("driver/io/tests/fixtures/Connections.bundle");
}

TEST(ConnectionInfo, TheShippedBundleDescribesUSBAndGeneric)
{
    ABundle bundle = BundleAt("data/Platterline.bundle");
    // Stops the test here if the bundle did not load, so that a wrong path is not mistaken for a
    // failed lookup.
    ASSERT_NE(bundle.GetCFBundle(), nullptr);
    auto usb = ACRConnectionInfo::FindByURIScheme(AQVString("usb"), bundle);
    EXPECT_EQ(UTF8Text(usb->GetName()), "USB");
    EXPECT_EQ(UTF8Text(usb->GetKey()), "USB");
    EXPECT_EQ(usb->GetType(), 1);
    EXPECT_EQ(UTF8Text(usb->GetModelKey()), "MODEL:");
    // Pins the whole device ID, so a change to the shipped USB template has to be made here as
    // well.
    EXPECT_EQ(UTF8Text(usb->FormatDeviceID(AQVString("DP-1"))), "MFG:Varnholt;MDL:DP-1;CMD:PCL,PJL;");
    auto generic = ACRConnectionInfo::FindByName(AQVString("Generic"), bundle);
    EXPECT_EQ(UTF8Text(generic->GetURIScheme()), "generic");
    EXPECT_EQ(generic->GetType(), 0);
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByXMLKey(AQVString("Generic"), bundle)->GetName()), "Generic");
}

// Covers the three lookups, first with values that match and then with a table of values that must
// not. Case counts: "usb" is a scheme and "USB" a key, and each fails when used as the other. An
// entry without a type is reported as not found, just like a name that does not exist.
TEST(ConnectionInfo, LookupsMatchExactlyAndSkipBrokenEntries)
{
    ABundle bundle = Fixture();
    ASSERT_NE(bundle.GetCFBundle(), nullptr);
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByURIScheme(AQVString("socket"), bundle)->GetName()), "Network");
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByXMLKey(AQVString("Wendrel"), bundle)->GetName()), "Network");
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByURIScheme(AQVString("pap"), bundle)->GetModelKey()), "=");

    struct Case {
        char const* what;
        char const* value;
        char const* message;
    } const cases[] = {
        {"scheme", "notype", "Cannot find connection info object for specified URI scheme"},
        {"scheme", "USB", "Cannot find connection info object for specified URI scheme"},
        {"scheme", "", "Cannot find connection info object for specified URI scheme"},
        {"key", "usb", "Cannot find connection info object for specified XML key"},
        {"name", "NoType", "Cannot find connection info object for specified name"},
        {"name", "Text", "Cannot find connection info object for specified name"},
        {"name", "Nope", "Cannot find connection info object for specified name"},
    };
    for (Case const& c : cases) {
        try {
            std::string const what = c.what;
            if (what == "scheme")
                ACRConnectionInfo::FindByURIScheme(AQVString(c.value), bundle);
            else if (what == "key")
                ACRConnectionInfo::FindByXMLKey(AQVString(c.value), bundle);
            else
                ACRConnectionInfo::FindByName(AQVString(c.value), bundle);
            // Reached only when a lookup returns instead of throwing. An exception of another type
            // is not caught here and fails the test through the framework.
            ADD_FAILURE() << c.what << " " << c.value;
        } catch (trvutils::AQVNotFoundException const& e) {
            EXPECT_EQ(MessageOf(e), c.message) << c.value;
        }
    }
}

// Reads entries directly rather than through the lookups. Here the same broken entries raise
// AQVInternalException with a message that names the connection and the value that could not be
// read, where a lookup would only say that nothing was found.
TEST(ConnectionInfo, ReadingAnEntryNamesWhatIsMissing)
{
    struct Case {
        char const* name;
        bool fixture;
        char const* message;
    } const cases[] = {
        {"NoType", true, "Failed to retrieve type value for NoType connection."},
        {"Nope", true, "Failed to retrieve Nope value for Nope connection."},
        {"Text", true, "Failed to retrieve Text value for Text connection."},
        {"USB", false,
         "Failed to retrieve kConnectionsKey dictionary in AConnectionInfo::InitializeWithConnectionName"},
    };
    for (Case const& c : cases) {
        AConnectionInfo info;
        try {
            // The default-constructed bundle stands for one with no connections dictionary, so the
            // USB case fails before its entry is looked at.
            info.InitializeWithConnectionName(AQVString(c.name), c.fixture ? Fixture() : ABundle());
            ADD_FAILURE() << c.name;
        } catch (trvutils::AQVInternalException const& e) {
            EXPECT_EQ(MessageOf(e), c.message);
        }
    }
}

// The first two results show the text put in once and a literal percent sign kept in the output.
TEST(ConnectionInfo, TheDeviceIDTemplateTakesOnlyTheOneText)
{
    ABundle bundle = Fixture();
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByName(AQVString("Generic"), bundle)->FormatDeviceID(AQVString("M"))),
              "100% MDL:M;");
    EXPECT_EQ(UTF8Text(ACRConnectionInfo::FindByName(AQVString("AppleTalk"), bundle)->FormatDeviceID(AQVString("M"))),
              "MFG:Varnholt;MDL:M;");
    // The lookup itself succeeds and only FormatDeviceID raises: a template with an unsupported
    // conversion does not stop its entry from being found, and the error appears when the template
    // is used.
    auto network = ACRConnectionInfo::FindByName(AQVString("Network"), bundle);
    EXPECT_THROW(network->FormatDeviceID(AQVString("M")), trvutils::AQVBadParameterException);
}

}  // namespace
