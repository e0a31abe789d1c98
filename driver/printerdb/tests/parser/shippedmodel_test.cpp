// The shipped model's job settings: built from the bundle's description,
// valid, and equal after a round trip through the job-settings cache file.
#include "ParserTestSupport.h"

#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

using namespace parser_test;

namespace {

TEST(ShippedModelTest, QuenbyJobSettingsBuildValidateAndRoundTrip)
{
    BuiltModel built = Build(testsupport::SourcePath(SHIPPED_XMLDATA), "Varnholt_Quenby");
    EXPECT_TRUE(built.job->MakeValid(true, false, nullptr));
    EXPECT_TRUE(built.job->IsValid());

    // The model's defaults and the rules between them.
    EXPECT_EQ(Text(built.Setting("QVPaperType")->GetValue()->GetCodeName()), "disc-matte");
    EXPECT_EQ(Text(built.Setting("QVPrintQuality")->GetValue()->GetCodeName()), "normal");
    EXPECT_EQ(ValidFor(built, "QVPrintQuality", {{"QVPaperType", "disc-glossy"}}), "best>best");
    EXPECT_EQ(ValidFor(built, "QVColorSyncProfile", {{"QVPaperType", "disc-glossy"}}),
              "QuenbyDiscGlossy>QuenbyDiscGlossy");
    EXPECT_EQ(ValidFor(built, "QVOutputResolution", {{"QVPaperType", "disc-matte"}, {"QVPrintQuality", "best"}}),
              "1200x1200dpi>1200x1200dpi");

    ScratchFolder folder;
    ASSERT_TRUE(built.job->Save(folder.Url("Varnholt_Quenby.jtz")));
    Owned<trvutils::IJobSettings> loaded(trvutils::IJobSettings::Create(), false);
    ASSERT_TRUE(loaded->Load(folder.Url("Varnholt_Quenby.jtz")));
    EXPECT_TRUE(SameJobSettings(built.job.Get(), loaded.Get()));
    EXPECT_TRUE(SameJobSettings(loaded.Get(), built.job.Get()));
    EXPECT_TRUE(loaded->IsValid());
}

}  // namespace
