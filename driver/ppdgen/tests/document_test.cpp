// The document: its contents, its order in the file, a document built in
// code against its golden file, and that file checked and read by libcups.
#include <ppdgen/IPPD.h>
#include <ppdgen/PPDStatement.h>

#include "PPDTestBundles.h"
#include "PPDTestSupport.h"

#include <testsupport/TreePaths.h>

#include <cups/ppd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace PPDGeneration;
namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// golden file shows up as a difference in the comparison.
std::string ReadFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the kind before spec and text, unlike AddAttribute, so that the last two can be left out.
// The callers ignore the returned pointer and release nothing.
IPPDAttribute* Add(IPPD* d, char const* name, char const* value, std::int32_t kind, char const* spec = "",
                   char const* text = "")
{
    return d->AddAttribute(Q(name), Q(value), Q(spec), Q(text), kind, AQVString());
}

// Attributes are written grouped by keyword, the keywords in the order of their first use, not in
// the order of the single calls.
TEST(Document, EmptyOrderAndRemoval)
{
    Held<IPPD> d(IPPD::Create());
    EXPECT_EQ(S(d->ToString()), "\n\n");

    Add(d.get(), "LanguageVersion", "English", kStringValue);
    Add(d.get(), "FileVersion", "1.0", kQuotedValue);
    // The second LanguageVersion is written next to the first, ahead of the FileVersion added
    // before it, and GetLanguageVersion still answers the first one.
    Add(d.get(), "LanguageVersion", "German", kStringValue);
    EXPECT_EQ(S(d->ToString()), "*LanguageVersion: English\n*LanguageVersion: German\n*FileVersion: \"1.0\"\n\n\n");
    EXPECT_EQ(S(d->GetLanguageVersion()), "English");

    // A keyword removed and added again keeps its place; specs select.
    Add(d.get(), "cupsICCProfile", "/a.icc", kInvocationValue, "A");
    Add(d.get(), "cupsICCProfile", "/b.icc", kInvocationValue, "B");
    AQVString const a("A");
    // A spec passed by pointer limits the removal to that spec. A null pointer means any spec, as
    // in the lookup that then finds B and in the removal of both LanguageVersion lines below.
    d->RemoveAttributes(Q("cupsICCProfile"), &a);
    EXPECT_EQ(S(d->GetAttributeValue(Q("cupsICCProfile"), nullptr)), "/b.icc");
    d->RemoveAttributes(Q("LanguageVersion"), nullptr);
    EXPECT_EQ(S(d->GetLanguageVersion()), "");
    Add(d.get(), "LanguageVersion", "French", kStringValue);
    EXPECT_EQ(S(d->ToString()), "*LanguageVersion: French\n*FileVersion: \"1.0\"\n*cupsICCProfile B: \"/b.icc\"\n\n\n");

    // Languages split at every blank; the empty piece names no language.
    Add(d.get(), "cupsLanguages", "fr  de", kQuotedValue);
    StringList languages;
    d->GetLanguages(languages);
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(S(languages[1]), "de");

    // A null child is refused with a null result.
    EXPECT_EQ(d->AddAttribute(nullptr, true), nullptr);
    EXPECT_EQ(d->AddGroup(nullptr, false), nullptr);
}

// The block of paper sizes depends on where PageSize sits: the same option and size are put first
// into a group "Paper", then into "General".
TEST(Document, PaperDimensionBlockFollowsGeneral)
{
    Held<IPPDChoice> a4(IPPDChoice::Create(Q("A4"), Q("A4"), Q("a4"), AQVString()));
    Held<IPPDOption> pageSize(
        IPPDOption::Create(Q("PageSize"), Q("Page Size"), AQVString(), 1, {a4.get()}, AQVString()));
    // The rectangles list their vertical value before the horizontal one. {36, 18, 806, 577} is
    // written as "18.00 36.00 577.00 806.00", and {0, 0, 842, 595} gives the dimension "595.00
    // 842.00".
    Held<IPPDPaperSize> size(
        IPPDPaperSize::Create(Q("A4"), Q("A4"), {0, 0, 842, 595}, {36, 18, 806, 577}, AQVString()));
    // The option is created without a default, yet DefaultPageSize names A4, its only choice.
    std::string const option = "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10.0 AnySetup *PageSize\n"
                               "*DefaultPageSize: A4\n*PageSize A4/A4: \"a4\"\n*CloseUI: *PageSize\n\n";

    // PageSize in another group and no "General": no block at all.
    Held<IPPD> other(IPPD::Create());
    // The temporary holder gives up its reference at the end of this statement, so the group lives
    // on only through the document.
    other->AddGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("Paper"), AQVString(), {pageSize.get()}, {}, AQVString())).get(), false);
    other->AddPaperSize(size.get(), true);
    EXPECT_EQ(S(other->ToString()), "\n*OpenGroup: Paper\n\n" + option + "*CloseGroup: Paper\n\n\n");

    // In "General": the block after the group, with the default.
    Held<IPPD> general(IPPD::Create());
    IPPDGroup* group = general->AddGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("General"), AQVString(), {pageSize.get()}, {}, AQVString())).get(), false);
    general->AddPaperSize(size.get(), true);
    // Unlike "Paper", the group "General" is written without OpenGroup and CloseGroup lines.
    EXPECT_EQ(S(general->ToString()),
              "\n" + option +
                  "\n*DefaultImageableArea: A4\n"
                  "*ImageableArea A4/A4: \"18.00 36.00 577.00 806.00\"\n\n"
                  "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595.00 842.00\"\n\n\n");

    // A PageSize without default and choices: no Default lines, still the sizes.
    group->FindOption(Q("PageSize"))->RemoveChoice(Q("A4"));
    // With its last choice gone, the option is not written at all: its OpenUI block disappears
    // along with the Default lines.
    EXPECT_EQ(S(general->ToString()),
              "\n*ImageableArea A4/A4: \"18.00 36.00 577.00 806.00\"\n\n"
              "*PaperDimension A4/A4: \"595.00 842.00\"\n\n\n");
    // Compares pointers: the search must answer the very object that the list holds.
    EXPECT_EQ(general->FindPaperSize(Q("A4")), general->GetPaperSizes()[0]);
    general->RemovePaperSize(Q("A4"));
    EXPECT_EQ(general->FindPaperSize(Q("A4")), nullptr);
}

// A child knows its parent while it is held, and forgets it once removed or
// once the parent is gone: an option's choice, a group's option, and a
// sub-group, which is marked so and shares its group's document.
TEST(Document, ChildrenKnowTheirParentWhileHeld)
{
    // The pointers returned by the Add calls are borrowed. The document keeps the objects alive,
    // and none of these pointers is released here.
    Held<IPPD> d(IPPD::Create());
    IPPDGroup* group =
        d->AddGroup(Held<IPPDGroup>(IPPDGroup::Create(Q("Paper"), AQVString(), {}, {}, AQVString())).get(), false);
    IPPDOption* option = group->AddOption(
        Held<IPPDOption>(IPPDOption::Create(Q("PageSize"), Q("Page Size"), AQVString(), 1, {}, AQVString())).get(),
        false);
    IPPDChoice* choice =
        option->AddChoice(Held<IPPDChoice>(IPPDChoice::Create(Q("A4"), Q("A4"), Q("a4"), AQVString())).get(), false);
    IPPDGroup* sub = group->AddSubGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("Tray"), AQVString(), {}, {}, AQVString())).get(), false);
    EXPECT_EQ(choice->GetOption(), option);
    EXPECT_EQ(option->GetGroup(), group);
    EXPECT_EQ(sub->GetDocument(), d.get());
    EXPECT_TRUE(sub->IsSubGroup());

    // Held takes over a reference without adding one, so Retain must come first. The extra
    // reference keeps the choice alive after its removal, when it is asked for its option.
    choice->Retain();
    Held<IPPDChoice> keptChoice(choice);
    option->RemoveChoice(Q("A4"));
    EXPECT_EQ(choice->GetOption(), nullptr);
    sub->Retain();
    Held<IPPDGroup> keptSub(sub);
    group->RemoveSubGroup(sub);
    EXPECT_EQ(sub->GetDocument(), nullptr);
    // Here the option is not removed itself; its group goes away. The option is retained
    // beforehand so that it outlives the group, whose pointer must not be used after RemoveGroup.
    option->Retain();
    Held<IPPDOption> keptOption(option);
    d->RemoveGroup(Q("Paper"));
    EXPECT_EQ(option->GetGroup(), nullptr);
}

// The document of the golden file: header attributes (an IPP reason among
// them), options in "General" and in a group with a sub-group, paper sizes
// and constraints, in English with fr and de lines from the test bundles.
IPPD* BuildDocument(IPPDLocalizer* localizer)
{
    // The caller receives the reference from Create and has to release it, which the fixture does
    // in TearDown.
    IPPD* d = IPPD::Create();
    d->SetLocalizer(localizer);
    d->AddAttribute(Q("PPD-Adobe"), Q("4.3"), AQVString(), AQVString(), kQuotedValue,
                    Q("=================================\nAdobe Systems PostScript(R) Printer Description File\n"
                      "PPD Version for Apple Macintosh\n================================="));
    Add(d, "FormatVersion", "4.3", kQuotedValue);
    Add(d, "FileVersion", "1.0", kQuotedValue);
    Add(d, "LanguageVersion", "English", kStringValue);
    Add(d, "LanguageEncoding", "ISOLatin1", kStringValue);
    Add(d, "cupsLanguages", "fr de", kQuotedValue);
    Add(d, "cupsIPPReason", "", kInvocationValue, "com.example-low-report", "Ink is low");
    Add(d, "PCFileName", "DISCTEST.PPD", kQuotedValue);
    Add(d, "Manufacturer", "Example", kQuotedValue);
    Add(d, "Product", "(Disc Label Printer)", kQuotedValue);
    Add(d, "ModelName", "Example Disc Label Printer", kQuotedValue);
    Add(d, "ShortNickName", "Example Disc Label Printer", kQuotedValue);
    Add(d, "NickName", "Example Disc Label Printer", kQuotedValue);
    Add(d, "PSVersion", "(3010.000) 0", kQuotedValue);
    Add(d, "LanguageLevel", "3", kQuotedValue);
    Add(d, "ColorDevice", "True", kStringValue);
    Add(d, "cupsVersion", "2.4", kStringValue);
    Add(d, "cupsFilter", "application/vnd.cups-raster 0 -", kQuotedValue);

    // Each call returns a new object with one reference, which must go straight into a Held.
    auto choice = [](char const* k, char const* t, char const* code) {
        return IPPDChoice::Create(Q(k), Q(t), Q(code), AQVString());
    };
    Held<IPPDChoice> letter(choice("Letter", "US Letter", "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"));
    Held<IPPDChoice> a4(choice("A4", "A4", "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"));
    Held<IPPDOption> pageSize(
        IPPDOption::Create(Q("PageSize"), Q("Media Size"), Q("Letter"), 1, {letter.get(), a4.get()}, AQVString()));
    // The titles differ on purpose for the read-back test: "Page Size" is a key of the English
    // table and is written as "Paper Size", while "Media Size" above is in none of the tables.
    Held<IPPDOption> pageRegion(
        IPPDOption::Create(Q("PageRegion"), Q("Page Size"), Q("Letter"), 1, {letter.get(), a4.get()}, AQVString()));
    Held<IPPDGroup> general(
        IPPDGroup::Create(Q("General"), Q("General"), {pageSize.get(), pageRegion.get()}, {}, AQVString()));
    d->AddGroup(general.get(), false);

    Held<IPPDChoice> tray(choice("Tray", "Disc Tray", "<</MediaPosition 0>>setpagedevice"));
    Held<IPPDChoice> manual(choice("Manual", "Manual", "<</MediaPosition 1>>setpagedevice"));
    Held<IPPDOption> source(IPPDOption::Create(Q("InputSlot"), Q("Source"), Q("Tray"), 1, {tray.get(), manual.get()},
                                               Q("Where the disc comes from")));
    Held<IPPDChoice> draft(choice("Draft", "Draft", "<</HWResolution[300 300]>>setpagedevice"));
    Held<IPPDChoice> best(choice("Best", "Best", "<</HWResolution[600 600]>>setpagedevice"));
    Held<IPPDOption> quality(
        IPPDOption::Create(Q("TRVQuality"), Q("Print Quality"), Q("Best"), 1, {draft.get(), best.get()}, AQVString()));
    Held<IPPDGroup> advanced(IPPDGroup::Create(Q("Advanced"), Q("Advanced"), {quality.get()}, {}, AQVString()));
    // The only sub-group of the document: TRVQuality is reached through Media and then Advanced,
    // and ReadsBackThroughLibcups looks it up by this path.
    Held<IPPDGroup> media(IPPDGroup::Create(Q("Media"), Q("Media"), {source.get()}, {advanced.get()}, AQVString()));
    d->AddGroup(media.get(), false);

    Held<IPPDPaperSize> letterSize(
        IPPDPaperSize::Create(Q("Letter"), Q("US Letter"), {0, 0, 792, 612}, {36, 18, 756, 594}, AQVString()));
    Held<IPPDPaperSize> a4Size(
        IPPDPaperSize::Create(Q("A4"), Q("A4"), {0, 0, 841.89, 595.28}, {36, 18, 805.89, 577.28}, AQVString()));
    d->AddPaperSize(letterSize.get(), false);
    d->AddPaperSize(a4Size.get(), false);

    Held<IPPDConstraint> c1(
        IPPDConstraint::Create(Q("InputSlot"), Q("TRVQuality"), Q("Manual"), Q("Draft"), false, AQVString()));
    Held<IPPDConstraint> c2(
        IPPDConstraint::Create(Q("PageSize"), Q("InputSlot"), Q("A4"), Q("Tray"), false, Q("A4 discs do not exist")));
    d->AddConstraint(c1.get(), false);
    d->AddConstraint(c2.get(), false);
    return d;
}

// Gives each test its own bundles, localizer and document, with the document's text both in memory
// and in a file. The tests compare that text or pass the file to outside readers.
class GoldenDocument : public testing::Test {
protected:
    void SetUp() override
    {
        localizer_ = IPPDLocalizer::Create(bundles_.Places());
        document_ = BuildDocument(localizer_);
        text_ = S(document_->ToString());
        file_ = bundles_.Root() / "document.ppd";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file. It is therefore complete before a test hands it to libcups or to the checker.
        std::ofstream(file_, std::ios::binary) << text_;
    }
    void TearDown() override
    {
        document_->Release();
        localizer_->Release();
    }

    // Being a member, it is built before SetUp and destroyed after TearDown, so the strings tables
    // exist for as long as the localizer and the document do.
    PPDTestBundles bundles_;
    IPPDLocalizer* localizer_ = nullptr;
    IPPD* document_ = nullptr;
    std::string text_;
    // Lies below the root of the bundles and is deleted together with them.
    fs::path file_;
};

TEST_F(GoldenDocument, EqualsTheGoldenFile)
{
    fs::path golden = fs::path(testsupport::SourcePath(PPDGEN_TEST_DATA)) / "document.golden.ppd";
    std::string expected = ReadFile(golden);
    // On a difference the actual text is saved beside the build, or in the current folder when
    // TRV_BINARY_DIR is not set, so that it can be compared with a diff tool instead of being
    // printed here.
    if (expected != text_) {
        fs::path actual =
            fs::path(std::getenv("TRV_BINARY_DIR") ? std::getenv("TRV_BINARY_DIR") : ".") / "document.actual.ppd";
        std::ofstream(actual, std::ios::binary) << text_;
        ADD_FAILURE() << "the document differs from " << golden << "; it was written to " << actual;
    }
}

TEST_F(GoldenDocument, PassesTheCupsChecker)
{
    if (!fs::exists("/usr/bin/cupstestppd"))
        GTEST_SKIP() << "cupstestppd is not installed (Debian package cups-client)";
    // "-W translations" turns the checker's translation errors into warnings. popen passes on
    // standard output only, so standard error is merged into it to appear in the failure message.
    std::string command = "/usr/bin/cupstestppd -W translations " + file_.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads until the checker closes its output. Closing the pipe earlier could end the checker in
    // the middle of writing and spoil its status.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose answers the wait status, which is 0 only when the command ran to its end and exited
    // with 0.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("PASS"), std::string::npos) << output;
}

TEST_F(GoldenDocument, ReadsBackThroughLibcups)
{
    // libcups itself sees the options, defaults, sizes, constraints and texts.
    ppd_file_t* ppd = OpenPPDFile(file_.c_str());
    ASSERT_NE(ppd, nullptr);
    // The options and attributes found from here on belong to ppd, so they are valid only until
    // ppdClose.
    ppd_option_t* slot = ppdFindOption(ppd, "InputSlot");
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->defchoice, "Tray");
    EXPECT_EQ(slot->num_choices, 2);
    ppd_option_t* quality = ppdFindOption(ppd, "TRVQuality");
    ASSERT_NE(quality, nullptr);
    EXPECT_STREQ(quality->defchoice, "Best");
    EXPECT_EQ(ppd->num_sizes, 2);
    // BuildDocument adds two constraints, and libcups counts two entries for each of them.
    EXPECT_EQ(ppd->num_consts, 4);
    // An option's title is found under "<language>.Translation" with the option as spec, a
    // choice's text under "<language>.<option>" with the choice as spec. Finding both fr and de
    // requires a reader that keeps more than one language.
    ppd_attr_t* fr = ppdFindAttr(ppd, "fr.Translation", "InputSlot");
    ASSERT_NE(fr, nullptr);
    EXPECT_STREQ(fr->text, "Source");
    ppd_attr_t* de = ppdFindAttr(ppd, "de.TRVQuality", "Draft");
    ASSERT_NE(de, nullptr);
    EXPECT_STREQ(de->text, "Entwurf");
    ppd_attr_t* untranslated = ppdFindAttr(ppd, "fr.PageSize", "A4");  // a key without translation
    ASSERT_NE(untranslated, nullptr);
    EXPECT_STREQ(untranslated->text, "A4");
    ppdClose(ppd);

    // The document read back writes the same text but for the comments
    // (libcups does not keep them) and equals the one built.
    Held<IPPD> read(IPPD::Create(Q(file_.string())));
    ASSERT_NE(read.get(), nullptr);
    read->SetLocalizer(localizer_);
    auto withoutComments = [](std::string const& text) {
        std::string kept, line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            // rfind from position 0 tests only the start of the line. Comment lines are dropped
            // except those of the PPD-Adobe text, recognized by "=====", "Adobe" or "Macintosh",
            // because the document read back writes these again.
            if (line.rfind("*% ", 0) != 0 || line.find("=====") != std::string::npos ||
                line.find("Adobe") != std::string::npos || line.find("Macintosh") != std::string::npos)
                kept += line + "\n";
        }
        return kept;
    };
    EXPECT_EQ(S(read->ToString()), withoutComments(text_));
    // PageRegion's title was written in its English translation, which the
    // file keeps as its text; PageSize's title has none.
    EXPECT_FALSE(read->IsEqual(document_));
    // The title read from the file is "Paper Size". Setting it back to "Page Size" removes the
    // only difference, and equality is then checked in both directions.
    read->FindOption(Q("PageRegion"))->SetUserText(Q("Page Size"));
    EXPECT_TRUE(read->IsEqual(document_));
    EXPECT_TRUE(document_->IsEqual(read.get()));
    IPPDOption* option = read->FindGroup(Q("Media"))->FindSubGroup(Q("Advanced"))->FindOption(Q("TRVQuality"));
    ASSERT_NE(option, nullptr);
    // Answers a reference that must be released, as done at the end of the test. The object is
    // fetched once, yet its answers change with each SetLocalizer below, so it follows the
    // localizer the document has at the time.
    IPPDLocalizable* side = option->FindChoice(Q("Best"))->GetLocalizable();
    read->SetLocalizer(nullptr);
    EXPECT_EQ(S(side->GetTranslation(Q("de"))), "Best");  // no localizer: its own text
    // The holder releases the localizer at the end of this statement, so the lookups below rely on
    // the document keeping a reference of its own. The localizer has no driver tables to read,
    // which leaves the translations that came with the file.
    read->SetLocalizer(Held<IPPDLocalizer>(IPPDLocalizer::Create({AQVString(), Q("/nonexistent")})).get());
    EXPECT_EQ(S(side->GetTranslation(Q("de"))), "Beste");  // the stored translation
    EXPECT_EQ(S(side->GetTranslation(Q("fr"))), "Optimale");
    side->Release();
}

// A clone is a separate object with its own reference to release, but it shares the localizer: the
// check compares the pointers, not the contents.
TEST_F(GoldenDocument, CloneIsEqualAndWritesTheSameText)
{
    Held<IPPD> copy(document_->Clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_TRUE(copy->IsEqual(document_));
    EXPECT_EQ(copy->GetLocalizer(), localizer_);
    EXPECT_EQ(S(copy->ToString()), text_);
}

}  // namespace
