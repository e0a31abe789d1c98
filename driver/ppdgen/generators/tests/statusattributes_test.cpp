// Marker attributes and printer-state reason statements over a small PPD
// input: each case gives the exact statements written.
#include "GeneratorHarness.h"

#include <ppdgen/IPPDObject.h>

#include <status/IIPPReason.h>

#include <gtest/gtest.h>

namespace {

using namespace PPDGeneration;

// Runs the marker and reason generators on fake printer data and compares the text of the
// statements they add. A test fills the plain fields of StatusInfo, the harness runs one generator
// by class name with a description entry, and the fragment for the keyword is read back. The
// reasons are held as simple specs and turned into reason objects only when the generator asks for
// them. The fakes keep bare character pointers, so the strings behind them must outlive the run.
class Reason : public IIPPReason {
public:
    Reason(char const* keyword, char const* text, bool send = true, char const* prefix = "", char const* suffix = "")
        : keyword_(keyword), text_(text), prefix_(prefix), suffix_(suffix), send_(send)
    {
    }
    AQVString GetKeyword() const override { return AQVString(keyword_); }
    AQVString GetMessageText() const override { return AQVString(text_); }
    AQVString GetMessageTextPrefix() const override { return AQVString(prefix_); }
    AQVString GetMessageTextSuffix() const override { return AQVString(suffix_); }
    // A reason counts as having no message only when prefix, text and suffix are all empty; a
    // prefix alone is enough to make it one with a message.
    bool HasNoMessage() const override { return *text_ == '\0' && *prefix_ == '\0' && *suffix_ == '\0'; }
    bool ShouldBeSent() const override { return send_; }
    bool IsStandard() const override { return false; }
    std::int32_t GetErrorCode() const override { return 0; }

private:
    char const* keyword_;
    char const* text_;
    char const* prefix_;
    char const* suffix_;
    bool send_;
};

struct ReasonSpec {
    char const* keyword;
    char const* text;
    bool send = true;
    char const* prefix = "";
    char const* suffix = "";
};

class StatusInfo : public PPDPrinterInfoStub {
public:
    void GetMarkers(std::map<AQVString, AQVString>& out) override { out = markers; }
    void GetIPPReasons(std::vector<IIPPReason*>& out) override
    {
        for (ReasonSpec const& r : reasons) {
            // New objects are made on each call and appended without clearing the list. The order
            // of the specs is kept, and it decides which reason can carry the comment.
            out.push_back(ASharedObject<Reason>::Create(r.keyword, r.text, r.send, r.prefix, r.suffix));
        }
    }
    std::map<AQVString, AQVString> markers;
    std::vector<ReasonSpec> reasons;
};

using Harness = GeneratorHarness<StatusInfo>;

TEST(StatusAttributes, MarkersFollowTheCodeNamesWithTheCommentOnTheFirst)
{
    Harness none;
    EXPECT_TRUE(none.Run("APPDMarkerAttributesGenerator", MakeEntry({{"name", "cupsMarkerName"}})));
    EXPECT_EQ(none.Fragment("cupsMarkerName"), "");

    Harness two;
    // Color is listed first but Black is expected first: the map sorts by code name, and the
    // comment goes to the first marker in that order.
    two.info().markers = {{AQVString("Color"), AQVString("Tri-colour")}, {AQVString("Black"), AQVString("Black ink")}};
    EXPECT_TRUE(two.Run("APPDMarkerAttributesGenerator",
                        MakeEntry({{"name", "cupsMarkerName"}, {"value", "ink"}, {"comment", "The cartridges"}})));
    EXPECT_EQ(two.Fragment("cupsMarkerName"),
              "*% The cartridges\n*cupsMarkerName Black/Black ink: \"ink\"\n*cupsMarkerName Color/Tri-colour: \"ink\"");
}

TEST(StatusAttributes, ReasonStatements)
{
    std::string const long400(400, 'x');
    // The 400 characters are split into pieces of 181, 186 and 33, each on its own line with its
    // own "text:" prefix. A value of several lines is closed by "*End", which the one-line values
    // do not have.
    std::string longExpected = "*cupsIPPReason com.trv.long: \"text:" + std::string(181, 'x');
    longExpected += "\ntext:" + std::string(186, 'x') + "\ntext:" + std::string(33, 'x') + "\"\n*End";
    struct Case {
        char const* name;
        std::vector<ReasonSpec> reasons;
        std::string expected;
    };
    // The comment belongs to the first reason in the list, not to the first one written. When that
    // reason is not to be sent or has no message, the comment is dropped with it and does not move
    // to the next. Prefix, text and suffix are joined before escaping, so the spaces at the joins
    // become %20 as well.
    Case const cases[] = {
        {"first reason carries the comment",
         {{"com.trv.lid", "Lid open"}, {"com.trv.ink", "Ink low/replace"}},
         "*% Printer states\n*cupsIPPReason com.trv.lid: \"text:Lid%20open\"\n"
         "*cupsIPPReason com.trv.ink: \"text:Ink%20low%2Freplace\""},
        {"skipped first reason leaves no comment",
         {{"com.trv.quiet", "Quiet", false}, {"com.trv.lid", "Lid open"}},
         "*cupsIPPReason com.trv.lid: \"text:Lid%20open\""},
        {"no message at all",
         {{"com.trv.none", ""}, {"com.trv.lid", "Lid open"}},
         "*cupsIPPReason com.trv.lid: \"text:Lid%20open\""},
        {"prefix, text and suffix",
         {{"com.trv.pen", "cyan", true, "Replace the ", " cartridge"}},
         "*% Printer states\n*cupsIPPReason com.trv.pen: \"text:Replace%20the%20cyan%20cartridge\""},
        {"every escaped character",
         {{"com.trv.all", "%;/?:@&=+$,<>#\"[]*!'()"}},
         "*% Printer states\n*cupsIPPReason com.trv.all: "
         "\"text:%25%3B%2F%3F%3A%40%26%3D%2B%24%2C%3C%3E%23%22%5B%5D%2A%21%27%28%29\""},
        {"long text in pieces", {{"com.trv.long", long400.c_str()}}, "*% Printer states\n" + longExpected},
    };
    for (Case const& c : cases) {
        Harness harness;
        harness.info().reasons = c.reasons;
        EXPECT_TRUE(harness.Run("APPDIPPReasonAttributesGenerator",
                                MakeEntry({{"name", "cupsIPPReason"}, {"comment", "Printer states"}})))
            << c.name;
        EXPECT_EQ(harness.Fragment("cupsIPPReason"), c.expected) << c.name;
    }
}

TEST(StatusAttributes, ReasonInEveryLanguage)
{
    Harness harness;
    harness.info().reasons = {{"com.trv.lid", "Lid open"}};
    ASSERT_TRUE(harness.Run("APPDIPPReasonAttributesGenerator", MakeEntry({{"name", "cupsIPPReason"}})));
    harness.generator()->SetLanguage(AQVString("en"));
    harness.generator()->SetLanguages({AQVString("en"), AQVString("fr")});
    AttributeList found;
    harness.document()->GetAttributes(AQVString("cupsIPPReason"), nullptr, found);
    ASSERT_EQ(found.size(), 1u);
    ASharedObjectPtr<IPPDLocalizable> localizable(found[0]->GetLocalizable(), false);
    // The translation is given as plain text; the escaping and the "text:" prefix are added when
    // the statement is written. The French line gets the "fr." prefix, while the line in the main
    // language, English, stays bare.
    localizable->SetTranslation(AQVString("Capot ouvert"), AQVString("fr"));
    EXPECT_EQ(
        harness.Fragment("cupsIPPReason"),
        "*cupsIPPReason com.trv.lid: \"text:Lid%20open\"\n*fr.cupsIPPReason com.trv.lid: \"text:Capot%20ouvert\"");
}

}  // namespace
