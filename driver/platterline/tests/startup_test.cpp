// Linked as the program is (the start-up object and the modes' library):
// every class the driver creates by name is registered before main.
#include <io/ACRIOInterface.h>
#include <pdl/IPDLServer.h>
#include <pdl/PDLServerRegistry.h>
#include <printerdb/AJSInitFunctionFactory.h>
#include <render/IRenderer.h>
#include <render/RendererRegistry.h>

#include <gtest/gtest.h>

TEST(StartupRegistrations, InitialisationFunction)
{
    EXPECT_TRUE(AJSInitFunctionFactory::IsRegistered("AJSResolutionInitFunction"));
}

TEST(StartupRegistrations, RendererAndPDLServers)
{
    // Creation by name hands back a reference that the test must release.
    IRenderer* renderer = CreateRegisteredRenderer("AQLMRenderer");
    ASSERT_NE(renderer, nullptr);
    renderer->Release();
    for (char const* name : {"APCLServer", "AQLMPCLServer"}) {
        IPDLServer* server = CreateRegisteredPDLServer(name);
        ASSERT_NE(server, nullptr) << name;
        server->Release();
    }
    // Names are matched with their case: "APCLServer" is found above, its lower-case spelling is
    // not.
    EXPECT_EQ(CreateRegisteredPDLServer("apclserver"), nullptr);
}

TEST(StartupRegistrations, IOInterfaceClasses)
{
    // Find reports an unknown name by throwing, so the absence of an exception is the whole check
    // and the result is ignored.
    for (char const* name :
         {"AIOThreadedBluetoothInterfaceFactory", "AIOThreadedWendrelInterfaceFactory",
          "AIOThreadedRendezvousInterfaceFactory", "AIOThreadedUSBInterfaceFactory", "AIOThreadedATInterfaceFactory",
          "AIOBufferedInterface", "AIOBluetoothInterface", "AIOWendrelInterface", "AIOInterface",
          "AIORendezvousInterface", "AIOUSBInterface", "AIOAppleTalkInterface"}) {
        EXPECT_NO_THROW(ACRIOInterface::Find(name)) << name;
    }
    // Proves that Find does throw for a name that is not registered; if it never threw, the loop
    // above would pass whatever was linked.
    EXPECT_ANY_THROW(ACRIOInterface::Find("AIOThreadedSerialInterfaceFactory"));
}
