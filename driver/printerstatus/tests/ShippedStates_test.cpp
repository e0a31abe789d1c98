// Every printer state the status sources and the device-state parsers can
// report has an event in the shipped model, by number and by name, and only
// the cancelling printer carries the error code that cancels the job.
#include <printerstatus/AStatusInterpreterBase.h>
#include <printerstatus/IPrinterStatus.h>

#include "FakeStatusEngine.h"

#include <printerinfo/StatusVocabulary.h>

#include <gtest/gtest.h>

#include <string>

using trvutils::AQVString;

namespace {

TEST(ShippedModel, EveryPrinterStateHasAnEvent)
{
    printerstatus_test::FakeStatusEngine::Instance().Reset();
    printerstatus_test::StatusJob job;
    IPrinterInformation* const info = job.model.info.Get();
    IStatusInterpreter* const interpreter = job.interpreter.Get();
    auto& base = dynamic_cast<AStatusInterpreterBase&>(*interpreter);
    ASSERT_TRUE(interpreter->IsPrinterReadyForJob());  // names are looked up unchanged

    int const kStates = 124;
    for (int state = 0; state < kStates; ++state) {
        AQVString const name = PrinterStateToTagName(state);
        SCOPED_TRACE(std::to_string(state) + " " + name.GetCString());
        APrinterStatusInfo byNumber, byName, interpreted;
        ASSERT_NO_THROW(byNumber = info->GetPrinterStateEvent(state));
        ASSERT_NO_THROW(byName = info->GetPrinterStateEventByName(name));
        ASSERT_NO_THROW(interpreted = base.GetPrinterStateNameInfo(name));
        EXPECT_EQ(byNumber, byName);
        EXPECT_EQ(interpreted, byName);
        EXPECT_GE(byNumber.GetEventType(), 1);
        EXPECT_LE(byNumber.GetEventType(), 5);
        EXPECT_EQ(byNumber.GetErrorCode() == kCancelingError, name == AQVString("kCancelingState"));
        if (byNumber.GetEventType() != 1) {
            EXPECT_FALSE(byNumber.GetMessageArguments().empty() || byNumber.GetMessageArguments().front().IsEmpty());
        }
        ASSERT_FALSE(byNumber.GetIPPReasonList().empty());
        EXPECT_FALSE(byNumber.GetIPPReasonList().front()->GetKeyword().IsEmpty());
        if (state != 5) {
            EXPECT_EQ(base.GetPrinterStateInfo(state), byNumber);
        }
    }
    for (int error = 0; error < 8; ++error)
        EXPECT_NO_THROW(info->GetInternalErrorEvent(error)) << error;
}

}  // namespace
