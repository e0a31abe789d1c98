// Every query of printer information on the shipped model's description.
#include <printerinfo/APrinterInformation.h>
#include <printerinfo/AXMLPDLProvider.h>

#include "JobModel.h"
#include "PrinterInfoTestSupport.h"

#include <printerdb/AJobSettingsParser.h>

#include <io/IDye.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <raster/IRasterFormat.h>

#include <trvutils/AArray.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

// Loads the shipped model's data and hands the manager to the caller as an Owned object. The tests
// keep it in a local declared before the printer information built from it, so the information is
// destroyed first.
Owned<IAttributeMgr> LoadShipped()
{
    // The variable may be unset, and building a std::string from a null pointer is undefined,
    // hence the fallback to "." below. The test must then run from the directory that holds
    // data/Platterline.bundle.
    char const* source = std::getenv("TRV_SOURCE_DIR");
    std::string folder =
        std::string(source != nullptr ? source : ".") + "/data/Platterline.bundle/Contents/Resources/XMLData";
    // Set before the load, so the database is read with 10.6.8 in place whatever system runs the
    // test.
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    Owned<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(folder.c_str()));
    return manager;
}

// Every paper type with each of its qualities and each pen configuration.
struct JobChoice {
    AQVString type, quality, pen;
    // Meant for SCOPED_TRACE: a failed check deep in the loops then names its type, quality and
    // pen configuration, separated by spaces.
    std::string Trace() const { return Text(type) + " " + Text(quality) + " " + Text(pen); }
};

// Builds the cross product by asking the model itself, so new types, qualities or pens in the data
// are covered without touching the tests. A type with two qualities and a model with three pen
// configurations give six choices for that type.
std::vector<JobChoice> JobChoices(IPrinterInformation& info)
{
    std::vector<JobChoice> choices;
    NameSet types, pens;
    info.GetPaperTypeNames(types);
    info.GetPenConfigurationNames(pens);
    for (AQVString const& type : types) {
        // Qualities are asked for per type, since they may differ between types. A fresh set in
        // each round keeps the pairing right whether or not the query clears its argument.
        NameSet qualities;
        info.GetPrintQualitiesForPaperType(type, qualities);
        for (AQVString const& quality : qualities)
            for (AQVString const& pen : pens)
                choices.push_back({type, quality, pen});
    }
    return choices;
}

TEST(ShippedData, EveryQueryOfTheModelAnswers)
{
    Owned<IAttributeMgr> manager = LoadShipped();
    // Four spellings of the model, with spaces, with an underscore and shortened, must all lead to
    // the same model node.
    for (char const* model : {"Varnholt Quenby", "Quenby Disc Printer", "Quenby", "Varnholt_Quenby"}) {
        Owned<IPrinterInformation> info(IPrinterInformation::Create(model, manager.Get()), false);
        // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(info.Get(), nullptr) << model;
        EXPECT_EQ(Text(info->GetModelNodeName()), "Varnholt_Quenby");
    }
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    ASSERT_TRUE(info->IsQLMPrinter());
    for (char const* role : {"ARenderer", "APDLServer", "APrinterStatus", "AStatusInterpreter"})
        EXPECT_FALSE(info->GetClassName(role).IsEmpty()) << role;

    // The values from here to the default pen configuration are those of the shipped description.
    // Changing one in the data means changing it here too.
    EXPECT_FALSE(info->IsReversePageOrderDefault());
    EXPECT_TRUE(info->RequiresCDDiskClipping());
    EXPECT_TRUE(info->SupportsDeviceSubtypes());
    EXPECT_TRUE(info->SupportsResolutionsReporting());
    EXPECT_TRUE(info->DriverSupportsMultiInkReport());
    EXPECT_EQ(info->GetDefaultInnerDiameter(), 240);
    EXPECT_EQ(info->GetDefaultOuterDiameter(), 1180);
    EXPECT_EQ(info->GetDefaultTopOffset(), 0);
    EXPECT_EQ(info->GetDefaultLeftOffset(), 0);
    // Starts at 0 so that a call which returns true without writing the timeout still fails the
    // comparison with 30.
    double seconds = 0;
    EXPECT_TRUE(info->GetJobCancelingTimeout(&seconds));
    EXPECT_EQ(seconds, 30.0);
    EXPECT_EQ(info->GetCompleteCancelingSequenceTimeout(), 20);
    EXPECT_EQ(info->GetProductType(), 29);
    EXPECT_EQ(info->GetRenderModeProduct(), 15);
    EXPECT_EQ(info->GetBandHeight(), 128);
    EXPECT_EQ(info->GetRasterFlushBufferSize(), 65536);
    EXPECT_EQ(Text(info->GetDefaultPenConfiguration()), "black-and-color");

    NameSet sizes, types, sources;
    info->GetPaperSizeNames(sizes);
    info->GetPaperTypeNames(types);
    info->GetPaperSourceNames(sources);
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(types.size(), 3u);
    // The results in this loop are dropped. The check is that each query returns for every size,
    // as googletest reports an escaping exception as a failure.
    for (AQVString const& size : sizes) {
        info->GetPhysicalPaperSize(size);
        info->GetOversprayMargins(size, 2);
        info->GetTopLeftExtraSkip(size);
        info->GetPaperSizePCLCode(size);
        info->GetPaperSizePCLXLName(size);
    }
    for (AQVString const& source : sources) {
        EXPECT_FALSE(info->SupportsCustomPaper(source));
        info->GetPaperSourceKey(source, false);
        info->GetPaperSourcePCLXLMediaSource(source);
    }
    // GetConverterRasterFormat is called through the concrete class. The pointer is only borrowed
    // from info and must not outlive it.
    auto* concrete = dynamic_cast<APrinterInformation*>(info.Get());
    NameSet modes;
    info->GetColorModeNames(modes);
    for (AQVString const& type : types) {
        EXPECT_EQ(info->GetMediaTypeEnum(type), 26);
        EXPECT_EQ(info->GetRenderModeMedia(type), 21);
        info->GetPaperTypePCLXLMediaType(type);
        info->GetQLMDriverMediaID(type);
        NameSet qualities;
        info->GetPrintQualitiesForPaperType(type, qualities);
        EXPECT_FALSE(qualities.empty());
        for (AQVString const& quality : qualities) {
            // Names the pair for every check below, including those in the colour mode loop.
            SCOPED_TRACE(Text(type) + " " + Text(quality));
            info->GetInputResolutionFor(type, quality, "black-and-color");
            info->GetInputKResolutionFor(type, quality, "black-and-color");
            info->GetOutputCMYResolutionFor(type, quality, "black-and-color");
            info->GetQualityMode(quality);
            info->GetRenderModeQuality(quality);
            EXPECT_FALSE(info->GetPDLQualityCommand(quality).IsEmpty());
            EXPECT_NE(info->GetOsselSlope(type, quality), 0);
            // No combination of type, quality and colour mode may be left without a converter
            // format.
            for (AQVString const& mode : modes) {
                Owned<IRasterFormat> format(concrete->GetConverterRasterFormat(type, quality, "", mode, false), false);
                EXPECT_NE(format.Get(), nullptr);
            }
        }
    }
    // The list holds plain pointers, each with a reference that belongs to the caller, so each
    // format has to be released by hand.
    for (IRasterFormat* format : info->GetRasterFormats(nullptr))
        format->Release();

    EXPECT_NE(info->GetDyeRegistry()->FindByName("disc-black"), nullptr);
    // Dye sets are looked up by colour number rather than by name; 7 is the number that the status
    // map tests call kCMY.
    EXPECT_NE(info->GetCartridgeDyeSets()->FindByColor(7), nullptr);
    EXPECT_NE(info->GetPenConfigurationRegistry()->FindByName("color-only"), nullptr);
    EXPECT_EQ(info->GetUnsupportedCartridges().size(), 1u);
    std::map<AQVString, AQVString> colorNames;
    info->GetCartridgeColorNames(colorNames);
    EXPECT_EQ(colorNames.size(), 2u);

    trvutils::ADictionary dictionary;
    // For a model without status defaults this query throws AQVNotFoundException, so returning at
    // all is what is checked here.
    info->GetStatusDefaults(dictionary);
    info->GetDMFStatusConfigurationTemplate(dictionary);
    trvutils::ADictionary profiles;
    info->GetCustomColorSyncProfiles(false, profiles);
    EXPECT_EQ(profiles.GetCount(), 2u);

    ReasonList reasons;
    info->GetAllStatusReasons(reasons);
    EXPECT_FALSE(reasons.empty());
    // Gets the list already filled and leaves just the reportable reasons in it. The release loop
    // therefore runs after this call, over what the list holds by then.
    info->GetReportableStatusReasons(reasons);
    EXPECT_FALSE(reasons.empty());
    for (IIPPReason* reason : reasons)
        reason->Release();
    AQVString reported;
    // The single number "600" is expected to come back as the same resolution in both directions,
    // "600x600dpi".
    info->GetReportedOutputResolution("", "", {"normal", "600"}, reported);
    EXPECT_EQ(Text(reported), "600x600dpi");

    // Every command group a renderer asks for lists at least one key.
    AXMLPDLProvider* provider = info->GetPDLProvider();
    ASSERT_NE(provider, nullptr);
    for (char const* group : {"begin-job initial-reset", "begin-job pjl-job-header", "begin-job common-header",
                              "begin-job pcl-job-header", "end-job", "begin-page", "end-page"}) {
        // A new array for each group, so keys from an earlier group cannot satisfy the check for a
        // later one.
        trvutils::AArray keys;
        provider->GetCommandNames(group, keys);
        EXPECT_NE(keys.GetCount(), 0u) << group;
    }
}

// The job queries over jobs built by hand on every paper type, quality and
// pen configuration of the model.
TEST(ShippedData, EveryJobQueryAnswers)
{
    Owned<IAttributeMgr> manager = LoadShipped();
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    for (JobChoice const& c : JobChoices(*info)) {
        SCOPED_TRACE(c.Trace());
        // A new job for each choice, so no setting carries over from the previous round.
        JobModel job;
        // The quality is stored both as chosen and as adjusted, because the two print mode queries
        // below are each expected to return it. The page of 340.2 points is the 120 mm disc: 120 /
        // 25.4 * 72 is about 340.2.
        job.PaperType(Text(c.type).c_str(), "20")
            .Text("QVPrintQuality", Text(c.quality).c_str())
            .Text("QVAdjustedPrintQuality", Text(c.quality).c_str())
            .Text("QVPenConfig", Text(c.pen).c_str())
            .PaperSize("QVPhysicalPaperSize", "cd-dvd-120", {0, 0, 340.2, 340.2}, true);
        auto server = job.Server();
        // Borrowed from server, which has to stay in scope for as long as s is used.
        IJobSettingsServer* s = server.Get();
        bool const best = c.quality == AQVString("best");
        // The quality alone decides the resolution here: 1200 for "best" and 600 for the others,
        // whatever the paper type or pen configuration.
        double const dpi = best ? 1200 : 600;
        EXPECT_EQ(Text(info->GetJobPrintMode(s)), Text(c.quality));
        EXPECT_EQ(Text(info->GetJobAdjustedPrintMode(s)), Text(c.quality));
        // Holds for "best" too: no quality the model lists counts as its highest quality mode.
        EXPECT_FALSE(info->IsHighestQualityMode(s));
        EXPECT_EQ(info->GetInputResolution(s).vRes, dpi);
        EXPECT_EQ(info->GetInputKResolution(s).hRes, dpi);
        EXPECT_EQ(info->GetOutputKResolution(s).hRes, dpi);
        EXPECT_EQ(info->GetOutputCMYResolution(s).vRes, dpi);
        EXPECT_EQ(info->GetJobInputRGBResolution(s), static_cast<std::uint64_t>(dpi));
        EXPECT_EQ(info->GetLevelsPerColorK(s), 2);
        // Only colour gains levels with "best", going from 2 to 4, while black stays at 2 in the
        // check above.
        EXPECT_EQ(info->GetLevelsPerColorCMY(s), best ? 4 : 2);
        Owned<IRasterFormat> format(info->GetJobRasterFormat(s), false);
        ASSERT_NE(format.Get(), nullptr);
        EXPECT_FALSE(format->HasFiller());
        // Black extraction needs both the best quality and a pen configuration other than
        // "color-only". So "best" with "black-and-color" extracts, and "best" with "color-only"
        // does not.
        bool const extracts = best && c.pen != AQVString("color-only");
        EXPECT_EQ(info->IsBlackExtractionEnabled(s), extracts);
        EXPECT_FALSE(info->ReducesKChannel(s));
        // Unlike the switch above, the accuracy follows the quality alone, so it is 0.85 even for
        // "color-only". The comparison is made in float, where a stored float and the double
        // literal agree.
        EXPECT_FLOAT_EQ(info->GetBlackExtractionAccuracy(s), best ? 0.85 : 0.0);
        info->GetKFortification(s);
        Owned<IPensConfig> config(info->GetJobPensConfig(s), false);
        ASSERT_NE(config.Get(), nullptr);
        EXPECT_EQ(Text(config->GetName()), Text(c.pen));
        // The code found through the job must match the one looked up directly from the type's
        // name.
        EXPECT_EQ(info->GetJobPCLMediaType(s), info->GetPCLMediaType(c.type));
        EXPECT_EQ(Text(info->GetJobPaperTypeCodeName(s)), "20");
        EXPECT_EQ(info->GetJobPaperSizePCLCode(s), 98);
        // No overspray: the page is the disc, 120 mm across.
        EXPECT_EQ(info->GetBorderlessScale(s), 1.0);
        // Points become pixels: 340.2 / 72 is 4.725 inches, which gives about 2835 pixels at 600
        // dpi and 5670 at 1200. The cast drops any fraction.
        EXPECT_EQ(info->GetJobPixelHeight(s, {dpi, dpi}), static_cast<std::uint64_t>(340.2 / 72 * dpi));
    }
}

// The job queries over the shipped model's own job settings, made valid for
// every paper type, quality and pen configuration in turn.
TEST(ShippedData, StatusLookupsSkipANullCartridge)
{
    Owned<IAttributeMgr> manager = LoadShipped();
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    // Makes sure the multi-ink lookup is the one under test; a model without that report answers
    // GetCartridgeEvent from its pen events instead.
    ASSERT_TRUE(info->DriverSupportsMultiInkReport());
    // With no cartridge to describe, the event lookups return a default-constructed event and the
    // severity is 0, rather than throwing.
    EXPECT_EQ(info->GetCartridgeEvent(nullptr, {0, 7}), APrinterStatusInfo());
    EXPECT_EQ(info->GetPenInkSupplyEvent(nullptr, 0), APrinterStatusInfo());
    EXPECT_EQ(info->GetCartridgeSeverityLevel(nullptr), 0);
    // A described cartridge still gets its event.
    CartridgeInfo const bad = {3, 1};  // a combo pen that failed
    EXPECT_NE(info->GetCartridgeEvent(&bad, {0}), APrinterStatusInfo());
    EXPECT_EQ(info->GetCartridgeSeverityLevel(&bad), 3);
}

// Runs the job queries on settings the parser builds from the model's own data instead of a
// hand-made job. This also covers setting and value code names and the resolving of dependent
// settings.
TEST(ShippedData, JobQueriesOverTheModelsJobSettings)
{
    Owned<IAttributeMgr> manager = LoadShipped();
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    AJobSettingsParser parser;
    Owned<trvutils::IJobSettings> job(parser.CreateJobSettings(*info, *manager), false);
    ASSERT_NE(job.Get(), nullptr);
    // The job is made valid before a server is put over it, so the defaults checked below are
    // those of a valid job.
    ASSERT_TRUE(job->MakeValid(true, false, nullptr));
    // Created once for all rounds. The checks in the loop rely on it showing later changes to job,
    // not a snapshot of the defaults.
    Owned<IJobSettingsServer> server(IJobSettingsServer::Create(job.Get()), false);
    ASSERT_NE(server.Get(), nullptr);
    IJobSettingsServer* s = server.Get();
    // Selects a value by its code name and resolves the job. It returns false when the setting or
    // value is missing or cannot be set; a missing setting leaves value null, so the && stops
    // before setting is dereferenced.
    auto choose = [&](char const* name, AQVString const& code) {
        trvutils::ISetting* setting = job->SettingFromCodeName(AQVString(name));
        trvutils::ISettingValue* value =
            setting != nullptr ? setting->FindValueByCodeName(code.GetCFString()) : nullptr;
        return value != nullptr && setting->SetValueAndResolve(value, nullptr, true, false);
    };

    // The defaults as built.
    EXPECT_EQ(Text(info->GetJobPrintMode(s)), "normal");
    EXPECT_EQ(info->GetJobPaperSizePCLCode(s), 98);
    EXPECT_EQ(info->GetJobPCLMediaType(s), 20);

    for (JobChoice const& c : JobChoices(*info)) {
        SCOPED_TRACE(c.Trace());
        // The type goes first because the quality was listed for that type. Each step is asserted,
        // since the checks below mean nothing if one choice did not take.
        ASSERT_TRUE(choose("QVPaperType", c.type));
        ASSERT_TRUE(choose("QVPrintQuality", c.quality));
        ASSERT_TRUE(choose("QVPenConfig", c.pen));
        EXPECT_EQ(Text(info->GetJobPrintMode(s)), Text(c.quality));
        EXPECT_EQ(Text(info->GetJobAdjustedPrintMode(s)), Text(c.quality));
        PMResolution const input = info->GetInputResolution(s);
        // The lookup by names gives the reference, so this loop compares two routes to the same
        // data instead of repeating the numbers.
        PMResolution const expected = info->GetInputResolutionFor(c.type, c.quality, c.pen);
        EXPECT_EQ(input.hRes, expected.hRes);
        EXPECT_EQ(input.vRes, expected.vRes);
        EXPECT_EQ(info->GetJobInputRGBResolution(s), static_cast<std::uint64_t>(input.vRes));
        EXPECT_EQ(info->GetJobPCLMediaType(s), info->GetPCLMediaType(c.type));
        EXPECT_FALSE(info->GetJobPaperTypeCodeName(s).IsEmpty());
        EXPECT_EQ(info->GetJobPaperSizePCLCode(s), 98);
        Owned<IRasterFormat> format(info->GetJobRasterFormat(s), false);
        ASSERT_NE(format.Get(), nullptr);
        bool const best = c.quality == AQVString("best");
        EXPECT_EQ(info->IsBlackExtractionEnabled(s), best && c.pen != AQVString("color-only"));
        info->GetKFortification(s);
        Owned<IPensConfig> config(info->GetJobPensConfig(s), false);
        ASSERT_NE(config.Get(), nullptr);
        EXPECT_EQ(Text(config->GetName()), Text(c.pen));
        EXPECT_EQ(info->GetBorderlessScale(s), 1.0);
        // The 120 mm disc, full bleed, at the converter's resolution.
        EXPECT_NEAR(static_cast<double>(info->GetJobPixelHeight(s, input)), 120 / 25.4 * input.vRes, 2.0);
    }
}

}  // namespace
