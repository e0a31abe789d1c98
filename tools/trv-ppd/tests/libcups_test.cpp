// libcups reads the disc printer's PPD as the document means it: it opens
// cleanly, its conflicts are the document's constraints, the custom
// clipping diameters have their parameters, and the raster header of each
// choice carries what the choice's code sets.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDConstraint.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/ModelPPD.h>

#include <frontend/ACUPSEnvironment.h>
#include <printerdb/IAttributeMgr.h>
#include <testsupport/TreePaths.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <trvutils/UTF8Text.h>

#include <cups/ppd.h>
#include <cups/raster.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using trvutils::AQVString;

// The disc printer's PPD for CUPS 2.4, as a document and as libcups opens it.
class ShippedPPD : public testing::Test {
protected:
    // Runs once for the suite, as the tests only read the PPD. The vendor name and the CUPS
    // version are set first, since the generated text depends on the version in force when
    // GenerateModelPPD runs.
    static void SetUpTestSuite()
    {
        setenv("TRV_VENDOR_NAME", TRV_VENDOR_FOLDER, 1);
        ACUPSEnvironment::Instance().SetSoftware(AQVString("CUPS/2.4.2"));
        trvutils::ABundle bundle(
            trvutils::AUrl(AQVString(testsupport::BuildPath("Platterline.bundle").c_str()), true, 0));
        ASharedObjectPtr<IAttributeMgr> database(PPDGeneration::LoadInstalledDriverDatabase(bundle), false);
        std::string error;
        ASSERT_TRUE(PPDGeneration::GenerateModelPPD(database.Get(), bundle, AQVString("Varnholt_Quenby"),
                                                    PPDGeneration::BundlePPDLanguages(bundle), AQVString("en"), text_,
                                                    error))
            << error;
        // mkstemp fills in the X's in place and creates the file. Only the unique name is wanted,
        // so the descriptor is closed at once and the stream below opens the file again by name.
        char name[] = "/tmp/trv-ppd-XXXXXX";
        int const fd = mkstemp(name);
        ASSERT_NE(fd, -1);
        close(fd);
        path_ = name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. Create on the next line therefore reads the whole text; a named stream could
        // still hold part of it in its buffer.
        std::ofstream(path_, std::ios::binary) << text_;
        document_ = PPDGeneration::IPPD::Create(AQVString(path_.c_str()));
    }

    static void TearDownTestSuite()
    {
        // An ASSERT that fails in SetUpTestSuite returns before document_ is set, so it can still
        // be null here.
        if (document_ != nullptr) {
            document_->Release();
        }
        std::remove(path_.c_str());
    }

    // Each test opens the file anew, because marked choices are stored in the ppd_file_t: one
    // test's marks cannot reach the next.
    void SetUp() override
    {
        ppd_status_t status = PPD_OK;
        ppd_ = ppdOpenFile(path_.c_str());
        int line = 0;
        // ppdLastError tells about the latest open, so it is read straight after ppdOpenFile. The
        // status is checked apart from the pointer to show the reason and the line of a failure.
        status = ppdLastError(&line);
        ASSERT_NE(ppd_, nullptr) << ppdErrorString(status) << " on line " << line;
        EXPECT_EQ(status, PPD_OK) << ppdErrorString(status) << " on line " << line;
        ASSERT_NE(document_, nullptr);
    }

    void TearDown() override
    {
        // googletest calls TearDown even when an ASSERT in SetUp failed, and then there may be no
        // open PPD to close.
        if (ppd_ != nullptr) {
            ppdClose(ppd_);
        }
    }

    // The header libcups makes of the marked choices.
    cups_page_header2_t Header()
    {
        cups_page_header2_t header{};
        // No options are passed (count 0, null list), so the header follows from the choices
        // marked in ppd_ alone. Mark first, then call this; a header made earlier does not change
        // with later marks.
        EXPECT_EQ(cupsRasterInterpretPPD(&header, ppd_, 0, nullptr, nullptr), 0) << cupsRasterErrorString();
        return header;
    }

    // A choice of the option other than "None".
    std::string ProfileChoice(int index)
    {
        // The choice names are taken from the PPD itself, so the tests need not spell out profile
        // identifiers. index counts from 0 in PPD order with "None" left out. A missing option or
        // too few profiles gives "(none)", which the comparison with the marked choice then
        // reports as a failure.
        ppd_option_t* option = ppdFindOption(ppd_, "TRVICCProfileId2");
        std::vector<std::string> choices;
        for (int i = 0; option != nullptr && i < option->num_choices; ++i) {
            if (std::string(option->choices[i].choice) != "None") {
                choices.emplace_back(option->choices[i].choice);
            }
        }
        return index < static_cast<int>(choices.size()) ? choices[index] : "(none)";
    }

    // The text, its path and the document are shared by the whole suite; ppd_ below belongs to one
    // test.
    static std::string text_;
    static std::string path_;
    static PPDGeneration::IPPD* document_;
    ppd_file_t* ppd_ = nullptr;
};

std::string ShippedPPD::text_;
std::string ShippedPPD::path_;
PPDGeneration::IPPD* ShippedPPD::document_ = nullptr;

// A constraint of the document that forbids the pair (either order; an
// empty choice stands for every choice but "None", "Off" and "False").
bool DocumentConstrains(PPDGeneration::IPPD* document, std::string const& firstOption, std::string const& firstChoice,
                        std::string const& secondOption, std::string const& secondChoice)
{
    // An empty constrained choice matches "normal" or "best" but not "None", "Off" or "False"; a
    // constraint that names one of these three in full still matches it by equality.
    auto matches = [](std::string const& constrained, std::string const& choice) {
        return constrained == choice ||
            (constrained.empty() && choice != "None" && choice != "Off" && choice != "False");
    };
    for (PPDGeneration::IPPDConstraint* constraint : document->GetConstraints()) {
        std::string const o1 = UTF8Text(constraint->GetOption1());
        std::string const c1 = UTF8Text(constraint->GetChoice1());
        std::string const o2 = UTF8Text(constraint->GetOption2());
        std::string const c2 = UTF8Text(constraint->GetChoice2());
        // A constraint may name the two options in either order, so the pair is tried both ways.
        // Each choice stays tied to its own option: swapping only the options would compare a
        // media type with an output mode.
        if ((o1 == firstOption && matches(c1, firstChoice) && o2 == secondOption && matches(c2, secondChoice)) ||
            (o1 == secondOption && matches(c1, secondChoice) && o2 == firstOption && matches(c2, firstChoice))) {
            return true;
        }
    }
    return false;
}

TEST_F(ShippedPPD, ConflictsAreTheDocumentsConstraints)
{
    struct Pair {
        std::string firstOption, firstChoice, secondOption, secondChoice;
        bool conflict;
    };
    // Rows that differ in one value show how far a constraint reaches: "disc-glossy" conflicts
    // with "normal" but not with "best", and "grayscale" conflicts with both profiles but not with
    // "None". The table calls ProfileChoice, so it can be built only while ppd_ is open.
    Pair const pairs[] = {
        {"MediaType", "disc-glossy", "OutputMode", "normal", true},
        {"MediaType", "disc-glossy", "OutputMode", "best", false},
        {"MediaType", "disc-matte", "OutputMode", "normal", false},
        {"MediaType", "disc-water-resistant", "OutputMode", "normal", false},
        {"TRVColorMode", "grayscale", "TRVICCProfileId2", ProfileChoice(0), true},
        {"TRVColorMode", "grayscale", "TRVICCProfileId2", ProfileChoice(1), true},
        {"TRVColorMode", "grayscale", "TRVICCProfileId2", "None", false},
        {"TRVColorMode", "tintevar", "TRVICCProfileId2", ProfileChoice(1), false},
        {"PageSize", "Disc80mm", "MediaType", "disc-water-resistant", false},
        {"Resolution", "1200x1200dpi", "ColorModel", "RGB", false},
        {"TRVClippingDiameters", "defaultDiameters", "QVPenConfig", "color-only", false},
        {"InputSlot", "disc-tray", "OutputMode", "best", false},
    };
    for (Pair const& pair : pairs) {
        std::string const name =
            pair.firstOption + " " + pair.firstChoice + " / " + pair.secondOption + " " + pair.secondChoice;
        // Going back to the defaults clears the marks of the previous row. The defaults must be
        // free of conflicts, or a conflict found further down could not be put down to this row's
        // pair.
        ppdMarkDefaults(ppd_);
        EXPECT_EQ(ppdConflicts(ppd_), 0) << "defaults";
        // ppdMarkOption answers the number of conflicts, so a row that is meant to conflict passes
        // this check too.
        EXPECT_EQ(ppdMarkOption(ppd_, pair.firstOption.c_str(), pair.firstChoice.c_str()) >= 0, true) << name;
        ppdMarkOption(ppd_, pair.secondOption.c_str(), pair.secondChoice.c_str());
        // ppdMarkOption leaves the old mark in place when it does not know a choice. Reading both
        // marks back keeps a misspelt row from quietly testing the default choice instead.
        ASSERT_NE(ppdFindMarkedChoice(ppd_, pair.firstOption.c_str()), nullptr) << name;
        EXPECT_EQ(std::string(ppdFindMarkedChoice(ppd_, pair.firstOption.c_str())->choice), pair.firstChoice) << name;
        EXPECT_EQ(std::string(ppdFindMarkedChoice(ppd_, pair.secondOption.c_str())->choice), pair.secondChoice) << name;
        bool const constrained =
            DocumentConstrains(document_, pair.firstOption, pair.firstChoice, pair.secondOption, pair.secondChoice);
        // The document is compared with the table first, then libcups with the document. The first
        // check fails when the constraints themselves differ from what is expected, the second
        // when libcups reads them differently.
        EXPECT_EQ(constrained, pair.conflict) << name;
        EXPECT_EQ(ppdConflicts(ppd_) != 0, constrained) << name;
    }
}

TEST_F(ShippedPPD, ClippingDiametersReachTheRasterHeader)
{
    // libcups finds a custom option only when the PPD declares one, and both parameters must be
    // integers for the "{inner=300 outer=1100}" form used below to set them as numbers.
    ppd_coption_t* custom = ppdFindCustomOption(ppd_, "TRVClippingDiameters");
    ASSERT_NE(custom, nullptr);
    for (char const* name : {"inner", "outer"}) {
        ppd_cparam_t* parameter = ppdFindCustomParam(custom, name);
        ASSERT_NE(parameter, nullptr) << name;
        EXPECT_EQ(parameter->type, PPD_CUSTOM_INT) << name;
    }

    ppdMarkDefaults(ppd_);
    cups_page_header2_t header = Header();
    // cupsInteger[1] carries the outer diameter and cupsInteger[2] the inner one, as the custom
    // values below confirm: outer=1100 arrives in [1] and inner=300 in [2]. cupsString[3] tells
    // whether the default or the custom choice was in force.
    EXPECT_EQ(header.cupsInteger[1], 1180U);
    EXPECT_EQ(header.cupsInteger[2], 240U);
    EXPECT_STREQ(header.cupsString[3], "defaultDiameters");

    // Braces give several parameters of a custom choice in one string. The values are stored with
    // the mark, so the header has to be made again to show them.
    ppdMarkOption(ppd_, "TRVClippingDiameters", "{inner=300 outer=1100}");
    header = Header();
    EXPECT_EQ(header.cupsInteger[1], 1100U);
    EXPECT_EQ(header.cupsInteger[2], 300U);
    EXPECT_STREQ(header.cupsString[3], "customDiameters");
}

TEST_F(ShippedPPD, ColourModelsAndResolutionsReachTheRasterHeader)
{
    struct Model {
        char const* choice;
        cups_cspace_t space;
        unsigned bits;
    };
    ppd_option_t* models = ppdFindOption(ppd_, "ColorModel");
    ASSERT_NE(models, nullptr);
    Model const expected[] = {{"RGB", CUPS_CSPACE_RGB, 8}, {"RGBW", CUPS_CSPACE_RGBW, 8}};
    // The exact count makes the test fail when the PPD gains a colour model that the table above
    // does not cover.
    ASSERT_EQ(models->num_choices, 2);
    for (Model const& model : expected) {
        ppdMarkDefaults(ppd_);
        // An unknown name would leave the default model marked, so the choice is looked up before
        // it is marked.
        ASSERT_NE(ppdFindChoice(models, model.choice), nullptr) << model.choice;
        ppdMarkOption(ppd_, "ColorModel", model.choice);
        cups_page_header2_t const header = Header();
        EXPECT_EQ(header.cupsColorSpace, model.space) << model.choice;
        EXPECT_EQ(header.cupsBitsPerColor, model.bits) << model.choice;
    }
    ppd_option_t* resolutions = ppdFindOption(ppd_, "Resolution");
    ASSERT_NE(resolutions, nullptr);
    ASSERT_EQ(resolutions->num_choices, 2);
    for (unsigned dpi : {600U, 1200U}) {
        // 600 becomes "600x600dpi", the name of the choice; both axes of the header must then
        // answer 600.
        std::string const choice = std::to_string(dpi) + "x" + std::to_string(dpi) + "dpi";
        ppdMarkDefaults(ppd_);
        ppdMarkOption(ppd_, "Resolution", choice.c_str());
        cups_page_header2_t const header = Header();
        EXPECT_EQ(header.HWResolution[0], dpi) << choice;
        EXPECT_EQ(header.HWResolution[1], dpi) << choice;
    }
}

// The message of a reason value "text:..." with its percent escapes decoded.
std::string ReasonText(std::string const& value)
{
    std::string text;
    // rfind with position 0 tests only the start of the value, so "text:" further inside is kept.
    // A value without the prefix is decoded as a whole.
    std::string const body = value.rfind("text:", 0) == 0 ? value.substr(5) : value;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // In "a%20b" the '%' at index 1 takes "20" as hexadecimal 32, a space; i moves on by 2 and
        // the loop's own step reaches 'b'. A '%' with fewer than two characters after it, as in
        // "50%", is copied as it stands. The two characters must start with a hexadecimal digit,
        // or std::stoi throws.
        if (body[i] == '%' && i + 2 < body.size()) {
            text += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += body[i];
        }
    }
    return text;
}

TEST_F(ShippedPPD, ReasonsReadBackTheirText)
{
    PPDGeneration::AttributeList reasons;
    document_->GetAttributes(AQVString("cupsIPPReason"), nullptr, reasons);
    // Without this check an empty list would skip the loop and the test would pass without
    // comparing anything.
    ASSERT_FALSE(reasons.empty());
    for (PPDGeneration::IPPDAttribute* reason : reasons) {
        std::string const keyword = UTF8Text(reason->GetSpec());
        char buffer[1024];
        // With no scheme given, libcups answers the message text with its escapes decoded, which
        // is why the raw attribute value goes through ReasonText before the two are compared.
        ASSERT_NE(ppdLocalizeIPPReason(ppd_, keyword.c_str(), nullptr, buffer, sizeof buffer), nullptr) << keyword;
        std::string const value = UTF8Text(reason->GetValue());
        EXPECT_FALSE(value.empty()) << keyword;
        EXPECT_EQ(std::string(buffer), ReasonText(value)) << keyword;
    }
}

// What the driver interface lists, and its PPD for a CUPS older than 1.2:
// one language, no language list.
TEST(DriverInterface, ListedNamesAndOldCUPS)
{
    trvutils::ABundle bundle(trvutils::AUrl(AQVString(testsupport::BuildPath("Platterline.bundle").c_str()), true, 0));
    ASharedObjectPtr<IAttributeMgr> database(PPDGeneration::LoadInstalledDriverDatabase(bundle), false);
    ASSERT_TRUE(database);
    std::vector<AQVString> const languages = PPDGeneration::BundlePPDLanguages(bundle);
    // The bundle lists only "en", yet the PPD below is asked for in "de": the chosen language does
    // not have to be in the list that is passed along.
    ASSERT_EQ(languages.size(), 1U);
    EXPECT_EQ(UTF8Text(languages.front()), "en");

    ASharedObjectPtr<PPDGeneration::IPPDPrinterInfo> info(
        PPDGeneration::IPPDPrinterInfo::Create(AQVString("Varnholt_Quenby"), database.Get(), AQVString()), false);
    std::vector<std::string> names;
    for (AQVString const& name : PPDGeneration::ModelListNames(info.Get())) {
        names.push_back(UTF8Text(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Varnholt Quenby", "Quenby", "Quenby Disc Printer"}));

    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    // The CUPS version is kept in one environment shared by the whole process, so the old value is
    // saved here and put back at the end. The checks in between are EXPECTs, not ASSERTs, because
    // a failed ASSERT would return before the value is restored.
    AQVString const software = environment.GetSoftware();
    environment.SetSoftware(AQVString("CUPS/1.1.23"));
    std::string text;
    std::string error;
    EXPECT_TRUE(PPDGeneration::GenerateModelPPD(database.Get(), bundle, AQVString("Varnholt_Quenby"), languages,
                                                AQVString("de"), text, error))
        << error;
    EXPECT_NE(text.find("*LanguageVersion: German\n"), std::string::npos);
    EXPECT_EQ(text.find("cupsLanguages"), std::string::npos);
    // The German PPD is still in text. It is cleared so that the check for empty text below speaks
    // only of the failed call.
    text.clear();
    EXPECT_FALSE(PPDGeneration::GenerateModelPPD(database.Get(), bundle, AQVString("No_Such_Model"), languages,
                                                 AQVString("en"), text, error));
    EXPECT_EQ(error, "Cannot create IPPDPrinterInfo for No_Such_Model");
    EXPECT_TRUE(text.empty());
    environment.SetSoftware(software);
}

}  // namespace
