// The plug-in's printer status over the shipped model: device subtypes from
// the serial number, the pen configuration of the installed supplies, and
// what the plug-in is told of the job.
#include <printerstatus/ADMFPrinterStatus.h>

#include "FakeStatusEngine.h"
#include "JobModel.h"

#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>

using printerstatus_test::FakeStatusEngine;
using trvutils::AQVString;

namespace {

// Sets up a real IPrinterStatus over the shipped model and the scripted engine. Members are built
// in the order of their declaration and destroyed in reverse, so status goes first, while the
// connection, model and server whose raw pointers Init received still exist. Keep it declared
// last.
struct Status {
    explicit Status(char const* values, bool withServer = true, char const* kind = "USB")
        : connection(kind, printerstatus_test::TestBundle()), server(printerinfo_test::JobModel().Server())
    {
        // The engine is a single instance shared between tests, so what an earlier one left is
        // cleared first. The values must be in place before Init, because tests query the status
        // right after construction without calling UpdateStatus.
        FakeStatusEngine::Instance().Reset();
        FakeStatusEngine::Instance().SetValues(values);
        status.Reset(IPrinterStatus::Create(model.info.Get()), false);
        status->Init(&connection, model.info.Get(), withServer ? server.Get() : nullptr);
    }

    printerstatus_test::ShippedModel model;
    printerstatus_test::AFakeConnection connection;
    ASharedObjectPtr<IJobSettingsServer> server;
    ASharedObjectPtr<IPrinterStatus> status;
};

// The serial goes into the XML unescaped, so it must not hold characters such as & or <.
std::string Serial(char const* serial)
{
    return std::string("<key>device-serial-number</key><string>") + serial + "</string>";
}

// The same status through the plug-in's simulator.
struct SimulatedStatus {
    // The simulated printer is declared first, so it is in place before Init runs and outlives
    // status. As with Status, the values are the bare body of a dictionary; the enclosing dict is
    // added here.
    explicit SimulatedStatus(std::string const& values)
        : printer("<key>status</key><dict>" + values + "</dict>"),
          connection("USB", printerstatus_test::SimulatorBundle()),
          server(printerinfo_test::JobModel().Server())
    {
        status.Reset(IPrinterStatus::Create(model.info.Get()), false);
        status->Init(&connection, model.info.Get(), server.Get());
    }

    printerstatus_test::SimulatedPrinter printer;
    printerstatus_test::ShippedModel model;
    printerstatus_test::AFakeConnection connection;
    ASharedObjectPtr<IJobSettingsServer> server;
    ASharedObjectPtr<IPrinterStatus> status;
};

TEST(ADMFPrinterStatus, DeviceSubtypeFromTheSerialNumber)
{
    struct Case {
        char const* serial;
        int subtype;
    };
    // The serial is matched from its start, with case, and the longer prefix wins: "Drellmar0042"
    // gives 2, while "Drellma", one letter short, falls back to the match for "Drell" and gives 1.
    // "xDrellmar" and "drell1" match nothing and give 0.
    Case const cases[] = {{"Drellmar0042", 2}, {"Drell0042", 1}, {"Drellma", 1}, {"Vosk7", 1},
                          {"xDrellmar", 0},    {"drell1", 0},    {"", 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.serial);
        Status s(Serial(c.serial).c_str());
        EXPECT_EQ(s.status->GetDeviceSubtype(), c.subtype);
        SimulatedStatus simulated(Serial(c.serial));
        // An invalid status also answers subtype 0, so without this check the cases that expect 0
        // could pass with no simulator behind them.
        ASSERT_TRUE(simulated.status->IsStatusValid());
        EXPECT_EQ(simulated.status->GetDeviceSubtype(), c.subtype) << "simulator";
    }

    // Nothing matched: read again on the next call; matched: kept.
    Status s(Serial("xDrell").c_str());
    EXPECT_EQ(s.status->GetDeviceSubtype(), 0);
    FakeStatusEngine::Instance().SetValues(Serial("Vosk1").c_str());
    s.status->UpdateStatus();
    EXPECT_EQ(s.status->GetDeviceSubtype(), 1);
    // Read afresh, "Drellmar1" would give 2; the 1 from "Vosk1" shows that a match outlives a
    // later update.
    FakeStatusEngine::Instance().SetValues(Serial("Drellmar1").c_str());
    s.status->UpdateStatus();
    EXPECT_EQ(s.status->GetDeviceSubtype(), 1);
}

// The colour entry has no drop volume, to show the -1 for a value left out. The third entry's 9
// differs from the black pen's 5, so a mix-up between the two would show in the result for
// "disc-black".
char const* const kBothPens =
    "<key>supplies-configuration</key><array>"
    "<dict><key>color</key><string>kPenColorK</string><key>drop-volume</key><integer>5</integer>"
    "<key>everyday-status</key><integer>1</integer></dict>"
    "<dict><key>color</key><string>kPenColorCMY</string><key>everyday-status</key><integer>2</integer></dict>"
    "<dict><key>color</key><string>kPenColorPK</string><key>drop-volume</key><integer>9</integer></dict>"
    "</array>";

TEST(ADMFPrinterStatus, PenConfigurationOfTheInstalledSupplies)
{
    Status s(kBothPens);
    IPensConfig* config = s.status->GetPenConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(std::string(config->GetName().GetCString()), "black-and-color");
    EXPECT_EQ(config->GetDropVolume(AQVString("disc-black")), 5);
    EXPECT_EQ(config->GetEverydayStatus(AQVString("disc-black")), 1);
    // One kPenColorCMY entry stands for three dyes, so its everyday status 2 must come back under
    // each of their names.
    for (char const* dye : {"disc-cyan", "disc-magenta", "disc-yellow"}) {
        EXPECT_EQ(config->GetDropVolume(AQVString(dye)), -1) << dye;  // no drop volume: left out
        EXPECT_EQ(config->GetEverydayStatus(AQVString(dye)), 2) << dye;
    }

    SimulatedStatus simulated(kBothPens);
    ASSERT_NE(simulated.status->GetPenConfig(), nullptr);
    EXPECT_EQ(std::string(simulated.status->GetPenConfig()->GetName().GetCString()), "black-and-color");
    EXPECT_EQ(simulated.status->GetPenConfig()->GetDropVolume(AQVString("disc-black")), 5);

    // Only the colour pen: the colour-only configuration.
    Status colour("<key>supplies-configuration</key><array>"
                  "<dict><key>color</key><string>kPenColorCMY</string></dict></array>");
    ASSERT_NE(colour.status->GetPenConfig(), nullptr);
    EXPECT_EQ(std::string(colour.status->GetPenConfig()->GetName().GetCString()), "color-only");

    // Nothing the registry knows: the earlier configuration stays; without
    // any, UpdatePenConfig takes the default.
    FakeStatusEngine::Instance().SetValues("<key>supplies-configuration</key><array/>");
    colour.status->UpdateStatus();
    EXPECT_EQ(std::string(colour.status->GetPenConfig()->GetName().GetCString()), "color-only");
    // Constructing this status resets the shared engine, so colour must not be updated from here
    // on.
    Status none("");
    // The fallback comes from this status's own registry, and the last check compares pointers:
    // UpdatePenConfig has to keep this very object.
    IPensConfig* fallback = none.status->GetPensConfigRegistry()->FindByName(AQVString("black-and-color"));
    EXPECT_EQ(none.status->GetPenConfig(), nullptr);
    none.status->UpdatePenConfig(fallback);
    EXPECT_EQ(none.status->GetPenConfig(), fallback);
}

TEST(ADMFPrinterStatus, WhatThePlugInIsToldOfTheJob)
{
    {
        Status s("");
        TRVCFOwner<CFDictionaryRef> const job = FakeStatusEngine::Instance().CreatedJob();
        ASSERT_NE(job.get(), nullptr);
        EXPECT_TRUE(CFEqual(CFDictionaryGetValue(job.get(), CFSTR("PaperSourceCodeName")), CFSTR("")));
        // Core Foundation has a single false object, so comparing pointers is enough, and a
        // missing key, which gives null, fails the check.
        EXPECT_EQ(CFDictionaryGetValue(job.get(), CFSTR("BorderlessPrinting")), kCFBooleanFalse);
        EXPECT_TRUE(FakeStatusEngine::Instance().CreatedWithTemplate());
        EXPECT_EQ(s.status->GetConnectionType(), 3);
        EXPECT_EQ(std::string(s.status->GetDeviceURI().GetCString()), "usb://Varnholt/Quenby?serial=QB01");
        EXPECT_EQ(s.status->GetDynamicCounterValue(true), -1);
        EXPECT_EQ(s.status->GetDynamicCounterValue64(false), -1);
    }
    {
        Status s("", false);  // no job settings: no job dictionary at all
        EXPECT_EQ(FakeStatusEngine::Instance().CreatedJob().get(), nullptr);
        EXPECT_TRUE(s.status->IsStatusValid());
    }
    {
        // Pens are scripted here on purpose: the null configuration below then comes from the
        // connection kind and not from missing data. Getters answer with empty values, and only
        // CreateSnapshot throws.
        Status s(kBothPens, true, "Bluetooth");
        EXPECT_FALSE(s.status->IsStatusValid());
        EXPECT_THROW(s.status->CreateSnapshot(), trvutils::AQVInternalException);
        EXPECT_EQ(s.status->GetPenConfig(), nullptr);
        EXPECT_EQ(s.status->GetDeviceSubtype(), 0);
        s.status->UpdateStatus();
        // The UpdateStatus call above must return without reaching the engine.
        EXPECT_EQ(FakeStatusEngine::Instance().Updates(), 0);
    }
}

}  // namespace
