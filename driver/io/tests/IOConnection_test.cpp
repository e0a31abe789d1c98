#include <io/ABasicIOImpl.h>
#include <trvutils/ABucket.h>
#include <io/AIOClassFactory.h>
#include <io/AIOInterface.h>
#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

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

ABundle Fixture()
{
    std::string const path =
        std::string(std::getenv("TRV_SOURCE_DIR")) + "/driver/io/tests/fixtures/Connections.bundle";
    return ABundle(trvutils::AUrl(AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
}

struct Connection {
    IIOConnection* io;
    ~Connection() { io->Release(); }
};

Connection For(char const* uri, std::vector<AQVString> const& names = {}, ABundle const& bundle = Fixture())
{
    return Connection{ACRIOConnection::CreateForPrinter(AQVString(""), AQVString(uri), names, bundle)};
}

TEST(IOConnection, TheSchemeChoosesTheDescriptionElseGeneric)
{
    struct Case {
        char const* uri;
        std::vector<AQVString> names;
        char const* connection;
        char const* role;
    } const cases[] = {
        {"socket://10.0.0.5:9100", {}, "Network", "AIOInterfaceFactory Wendrel"},
        {"usb://Varnholt/DP-1", {AQVString("USB"), AQVString("Wendrel")}, "USB", "AIOInterfaceFactory USB"},
        {"socket://10.0.0.5:9100", {AQVString("USB")}, "Generic", "AIOInterfaceFactory Generic"},
        {"usb:/Varnholt/DP-1", {}, "Generic", "AIOInterfaceFactory Generic"},
        {"notype://x", {}, "Generic", "AIOInterfaceFactory Generic"},
        {"USB://x", {}, "Generic", "AIOInterfaceFactory Generic"},
    };
    for (Case const& c : cases) {
        Connection connection = For(c.uri, c.names);
        EXPECT_EQ(UTF8Text(connection.io->GetConnectionInfo().GetName()), c.connection) << c.uri;
        EXPECT_EQ(UTF8Text(connection.io->GetIOInterfaceFactoryRole()), c.role) << c.uri;
    }
    Connection bare = For("lpd://x", {}, ABundle());
    try {
        bare.io->GetConnectionInfo();
        ADD_FAILURE();
    } catch (trvutils::AQVBadParameterException const& e) {
        EXPECT_EQ(MessageOf(e), "No connection info for scheme: lpd");
    }
}

TEST(IOConnection, TheAppleTalkModelComesFromTheURI)
{
    struct Case {
        char const* uri;
        std::int32_t code;
        char const* result;  // the model, or the message
    } const cases[] = {
        {"pap://Office:LaserModel@zone/", 0, "LaserModel"},
        {"pap://Office:Pelmont%20X@zone/", io::kIOAppleTalkModelErr,
         "Failed to create borrane printer object in Initialize."},
        {"pap://Floor%20Borrane%20T40PS%20left:Pelmont%20X@zone/", 0, "Pelmont X"},
        {"pap://Office@zone/", trvutils::kTamselBadParameterError,
         "INTERNAL ERROR: Can't find printer model in AppleTalk URI."},
        {"pap://zone/", trvutils::kTamselBadParameterError,
         "INTERNAL ERROR: Can't find printer name in AppleTalk URI."},
    };
    for (Case const& c : cases) {
        Connection connection = For(c.uri);
        ASSERT_EQ(UTF8Text(connection.io->GetConnectionInfo().GetModelKey()), "=");
        try {
            AQVString const model = connection.io->GetPrinterModel();
            EXPECT_EQ(c.code, 0) << c.uri;
            EXPECT_EQ(UTF8Text(model), c.result) << c.uri;
        } catch (trvutils::AQVException const& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.uri;
            EXPECT_EQ(MessageOf(e), c.result) << c.uri;
        }
    }
}

TEST(IOConnection, APrinterAddressIsParsedOrItsErrorShown)
{
    EXPECT_THROW(ACRIOConnection::CreateFromPrinterAddress(nullptr, Fixture()), trvutils::AQVBadParameterException);
    std::string const broken = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Printer URI</dict></plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(broken.data()), static_cast<CFIndex>(broken.size())));
    try {
        ACRIOConnection::CreateFromPrinterAddress(data.get(), Fixture());
        ADD_FAILURE();
    } catch (trvutils::AQVBadParameterException const& e) {
        std::string const prefix = "Error parsing printer address property list ";
        std::string const message = MessageOf(e);
        EXPECT_EQ(message.substr(0, prefix.size()), prefix);
        EXPECT_GT(message.size(), prefix.size());
    }
    std::string const good = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>Printer URI</key><string>usb://Varnholt/DP-1</string>"
                             "<key>MODEL:</key><string>DP-1</string></dict></plist>";
    TRVCFOwner<CFDataRef> address(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(good.data()), static_cast<CFIndex>(good.size())));
    IIOConnection* connection = ACRIOConnection::CreateFromPrinterAddress(address.get(), Fixture());
    EXPECT_EQ(UTF8Text(connection->GetConnectionInfo().GetName()), "USB");
    EXPECT_EQ(UTF8Text(connection->GetPrinterModel()), "DP-1");
    EXPECT_EQ(UTF8Text(connection->GetPrinterURIString()), "usb://Varnholt/DP-1");
    connection->Release();
}

ABucket gOpenedWith;

class AOpenRecorder : public AIOInterface {
public:
    using AIOInterface::AIOInterface;
    void Open(ABucket& parameters) override
    {
        gOpenedWith = parameters;
        AIOInterface::Open(parameters);
    }
};

TEST(IOConnection, OpenMergesTheFiveIOKeys)
{
    AClassFactory<AOpenRecorder> recorder("TestOpenRecorder");
    Connection connection = For("usb://x");
    try {
        connection.io->GetIOInterface();
        ADD_FAILURE();
    } catch (trvutils::AQVNotReadyException const& e) {
        EXPECT_EQ(MessageOf(e), "IO interface is not initialized.");
    }
    connection.io->CreateIOInterface(ABucket(), AQVString("TestOpenRecorder"), nullptr);
    IIOInterface* first = connection.io->GetIOInterface();
    EXPECT_THROW(connection.io->CreateIOInterface(ABucket(), AQVString("TestMissing"), nullptr),
                 trvutils::AQVNotFoundException);
    EXPECT_EQ(connection.io->GetIOInterface(), first);

    ABucket stored;
    stored.Set(kIOTypeKey, kIOTypeBiDi);
    stored.Set(kIOStdOutFdKey, 5);
    stored.Set(kIOTimeoutKey, 7ULL);
    stored.Set("Other", 3);
    connection.io->SetIOParameters(stored);

    ABucket given;
    given.Set(kIOStdOutFdKey, 7);
    given.Set(kIODeviceURIKey, AQVString("usb://x"));
    given.Set(kIOTeeOutFdKey, 9L);  // another type: absent
    given.Set("Junk", true);
    connection.io->Open(given);

    for (ABucket const* bucket : {&given, &gOpenedWith}) {
        EXPECT_EQ(bucket->Find<EIOTypeValue>(kIOTypeKey), kIOTypeBiDi);
        EXPECT_EQ(bucket->Find<int>(kIOStdOutFdKey), 7);
        EXPECT_EQ(bucket->Find<unsigned long long>(kIOTimeoutKey), 7ULL);
        EXPECT_EQ(UTF8Text(bucket->Find<AQVString>(kIODeviceURIKey)), "usb://x");
        int unused = 0;
        EXPECT_FALSE(bucket->FindNoThrow(kIOTeeOutFdKey, unused));
        EXPECT_FALSE(bucket->FindNoThrow("Other", unused));
        bool flag = false;
        EXPECT_FALSE(bucket->FindNoThrow("Junk", flag));
    }
    EXPECT_TRUE(first->IsOpen());
    connection.io->Close();
    EXPECT_FALSE(first->IsOpen());
    gOpenedWith = ABucket();
}

}  // namespace
