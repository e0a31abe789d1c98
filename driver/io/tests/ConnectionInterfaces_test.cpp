#include <io/ABasicIO.h>
#include <trvutils/ABucket.h>
#include <io/ACRIOInterface.h>
#include <io/AIOConnectionInterfaces.h>
#include <io/IIOStatusInterpreter.h>
#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <string>

namespace {

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// A data layer whose status and attribute reads fail with one code.
class AFailingStatusLayer : public IBasicIOImpl {
public:
    explicit AFailingStatusLayer(std::int32_t code) : code_(code) {}
    std::unique_ptr<IBasicIOImpl> CloneEmpty() const override { return std::make_unique<AFailingStatusLayer>(code_); }
    void Open(ABucket&) override {}
    void Close() override {}
    void Flush() override {}
    void Abort() override {}
    void WriteToDevice(void const*, std::size_t) override {}
    void ReadFromDevice(void*, std::size_t*) override {}
    void GetStatus(trvutils::AQVString&) override { io::ThrowIOError(code_, "status"); }
    void GetAttribute(trvutils::AQVString const& name, trvutils::AQVString& value) override
    {
        if (code_ != 0)
            io::ThrowIOError(code_, "attribute");
        value = trvutils::AQVString((std::string("ID for ") + name.GetUTF8String()).c_str());
    }
    void DeliverCancelSignal(bool) override {}
    bool IsOpened() override { return true; }

private:
    std::int32_t code_;
};

class AInterpreter : public IIOStatusInterpreter {
public:
    bool IsRecoverableErrorPending() override { return false; }
    void SetInternalError(std::int32_t code) override { error = code; }
    std::int32_t GetInternalError() override { return error; }
    std::int32_t error = 0;
};

struct Made {
    IIOInterface* io;
    AIODirectInterface* direct;
    ~Made() { io->Release(); }
};

Made Make(char const* name, ABasicIO* basicIO = nullptr, IIOStatusInterpreter* interpreter = nullptr)
{
    IIOInterface* io = ACRIOInterface::Create(trvutils::AQVString(name), nullptr, basicIO, interpreter);
    return Made{io, dynamic_cast<AIODirectInterface*>(io)};
}

TEST(ConnectionInterfaces, EachAggregateBuildsOneDirectInterfaceWithItsValues)
{
    struct Case {
        char const* aggregate;
        std::uint64_t ioTimeout, spareA, spareB, interval;
        std::uint32_t holdBack, trickle;
    } const cases[] = {
        {"AIOThreadedUSBInterfaceFactory", 20000000, 9223372036854775807ULL, 1, 180000000, 16, 1},
        {"AIOThreadedBluetoothInterfaceFactory", kNoLimit, 9223372036854775807ULL, 1, 180000000, 16, 1},
        {"AIOThreadedWendrelInterfaceFactory", 1800000000, 9223372036854775807ULL, 1, 180000000, 16, 1},
        {"AIOThreadedRendezvousInterfaceFactory", 1800000000, 9223372036854775807ULL, 1, 180000000, 16, 1},
        {"AIOThreadedATInterfaceFactory", kNoLimit, 30, 2396, 60000000, 36, 6},
    };
    for (Case const& c : cases) {
        Made made = Make(c.aggregate);
        ASSERT_NE(made.direct, nullptr) << c.aggregate;
        EXPECT_EQ(made.io->GetNextInterface(), nullptr);
        EXPECT_EQ(made.io->GetWriteTimeout(), kNoLimit);
        EXPECT_EQ(made.direct->GetIOTimeout(), c.ioTimeout) << c.aggregate;
        EXPECT_EQ(made.io->GetSpareLimitA(), c.spareA) << c.aggregate;
        EXPECT_EQ(made.io->GetSpareLimitB(), c.spareB) << c.aggregate;
        EXPECT_EQ(made.io->GetTrickleInterval(), c.interval) << c.aggregate;
        EXPECT_EQ(made.io->GetHoldBackSize(), c.holdBack) << c.aggregate;
        EXPECT_EQ(made.io->GetTrickleSize(), c.trickle) << c.aggregate;
        EXPECT_EQ(made.io->GetBufferSize(), 4096u);
        EXPECT_FALSE(made.io->IsBuffered());
    }
}

TEST(ConnectionInterfaces, ErrorMaps)
{
    struct Case {
        char const* name;
        std::int32_t code, written, read;
    } const cases[] = {
        {"AIOUSBInterface", 268435459, -9783, -9784},    {"AIOUSBInterface", -536870165, -9783, -9784},
        {"AIOUSBInterface", -536870163, -9783, -9784},   {"AIOUSBInterface", -9787, -9787, -9784},
        {"AIOUSBInterface", -9780, -9780, -9780},        {"AIOBluetoothInterface", -536870165, -9783, -9784},
        {"AIOWendrelInterface", -9780, -9783, -9784},    {"AIOWendrelInterface", 268435459, 268435459, 268435459},
        {"AIORendezvousInterface", -9780, -9780, -9780}, {"AIOAppleTalkInterface", -1, -9783, -9784},
        {"AIOAppleTalkInterface", -9780, -9780, -9780},
    };
    for (Case const& c : cases) {
        Made made = Make(c.name);
        EXPECT_EQ(made.direct->MapWriteError(c.code), c.written) << c.name << " " << c.code;
        EXPECT_EQ(made.direct->MapReadError(c.code), c.read) << c.name << " " << c.code;
    }
}

TEST(ConnectionInterfaces, DeviceIDReadsNeedAnOpenInterfaceAndMapFailures)
{
    struct Case {
        char const* name;
        char const* notOpen;
        char const* failed;
    } const cases[] = {
        {"AIOUSBInterface", "Interface not open in AIOUSBInterface::ReadDeviceStatus",
         "PMIOGetAttributeProc failed in AIOUSBInterface::ReadDeviceID"},
        {"AIOWendrelInterface", "Interface not open in AIOUSBInterface::ReadDeviceStatus",
         "PMIOGetAttributeProc failed in AIOUSBInterface::ReadDeviceID"},
        {"AIOBluetoothInterface", "Interface not open in AIOBluetoothInterface::ReadDeviceStatus",
         "PMIOGetAttributeProc failed in AIOBluetoothInterface::ReadDeviceID"},
        {"AIORendezvousInterface", "Interface not open in AIORendezvousInterface::ReadDeviceStatus",
         "PMIOGetAttributeProc failed in AIORendezvousInterface::ReadDeviceID"},
    };
    for (Case const& c : cases) {
        ABasicIO failing(std::make_unique<AFailingStatusLayer>(-9780));
        Made made = Make(c.name, &failing);
        trvutils::AQVString status("untouched");
        try {
            made.io->ReadDeviceStatus(status);
            ADD_FAILURE() << c.name;
        } catch (trvutils::AQVException const& e) {
            EXPECT_EQ(e.GetCode(), io::kIONotOpenErr);
            EXPECT_EQ(MessageOf(e), c.notOpen);
        }
        ABucket parameters;
        made.io->Open(parameters);
        try {
            made.io->ReadDeviceStatus(status);
            ADD_FAILURE() << c.name;
        } catch (trvutils::AQVException const& e) {
            EXPECT_EQ(e.GetCode(), made.direct->MapReadError(-9780));
            EXPECT_EQ(MessageOf(e), c.failed);
        }
        EXPECT_STREQ(status.GetUTF8String(), "untouched");
    }
    ABasicIO working(std::make_unique<AFailingStatusLayer>(0));
    Made usb = Make("AIOUSBInterface", &working);
    ABucket parameters;
    usb.io->Open(parameters);
    trvutils::AQVString status;
    usb.io->ReadDeviceStatus(status);
    EXPECT_STREQ(status.GetUTF8String(), "ID for USBIOMGetDeviceID");
}

TEST(ConnectionInterfaces, AppleTalkStatusFailuresAreIgnoredWhileTheJobReportsAnError)
{
    ABasicIO failing(std::make_unique<AFailingStatusLayer>(-1));
    AInterpreter interpreter;
    Made made = Make("AIOAppleTalkInterface", &failing, &interpreter);
    trvutils::AQVString status("untouched");
    try {
        made.io->ReadDeviceStatus(status);
        ADD_FAILURE();
    } catch (trvutils::AQVException const& e) {
        EXPECT_EQ(e.GetCode(), io::kIOReadMappedErr);
        EXPECT_EQ(MessageOf(e), "PMIOStatusProc failed in AIOAppleTalkInterface::ReadDeviceStatus");
    }
    interpreter.error = 7;
    made.io->ReadDeviceStatus(status);
    EXPECT_STREQ(status.GetUTF8String(), "untouched");
}

}  // namespace
