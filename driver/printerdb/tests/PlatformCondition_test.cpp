/*
 * Pins down how a platform condition decides whether a node of the settings tree is loaded. The
 * first two tests hand condition strings straight to AAttribute::IsPlatformSupported with an
 * explicit version and code base, one for the answers and one for the errors. The later tests go
 * through parsed trees and the load policy, where the version comes from the system version set
 * with UseSystemVersion. That version outlives the call that sets it, so each test that depends on
 * it sets it first.
 */
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include "TreeSupport.h"

#include <gtest/gtest.h>

using trvutils::AQVString;

namespace {

struct PlatformCase {
    char const* platform;
    unsigned long version;
    char const* codeBase;
    bool supported;
};

// A condition is a comma-separated list of clauses, and one matching clause is enough. A clause
// names the system, then optionally an operator with a version, then optionally a code base.
// System and code base match in either case here.
TEST(PlatformCondition, MatchesSystemVersionAndCodeBase)
{
    // IN includes its lower bound and excludes its upper one: for 10.4-10.5, 0x1040 and 0x104F
    // match while 0x1050 does not. The patch digit counts too, so 0x1049 fails GE 10.5.
    PlatformCase const cases[] = {
        {"OSX", 0x1030, "Tessik", true},
        {"osx", 0x1068, "Tessik", true},
        {"MacOS", 0x1068, "Tessik", false},
        {"", 0x1068, "Tessik", false},
        {"OSX GE 10.5", 0x1050, "Tessik", true},
        {"OSX GE 10.5", 0x1049, "Tessik", false},
        {"OSX GT 10.5", 0x1050, "Tessik", false},
        {"OSX EQ 10.6", 0x1060, "Tessik", true},
        {"OSX LT 10.6", 0x1058, "Tessik", true},
        {"OSX IN 10.4-10.5", 0x1040, "Tessik", true},
        {"OSX IN 10.4-10.5", 0x104F, "Tessik", true},
        {"OSX IN 10.4-10.5", 0x1050, "Tessik", false},
        {"OSX LE 10.4.11", 0x1068, "Tessik", true},  // 10.4.11 reads as 0x10411
        {"OSX Tessik", 0x1068, "Tessik", true},
        {"OSX tessik", 0x1068, "Tessik", true},
        {"OSX Tessik", 0x1068, "Tamsel", false},
        {"OSX GT 10.4 Tamsel", 0x1068, "Tamsel", true},
        {"OSX GT 10.4 Tamsel", 0x1068, "Tessik", false},
        {"OSX GT 10.4 Tamsel", 0x1040, "Tamsel", false},
        {"OSX LT 10.4,OSX GE 10.5", 0x1030, "Tessik", true},
        {"OSX LT 10.4,OSX GE 10.5", 0x1058, "Tessik", true},
        {"OSX LT 10.4,OSX GE 10.5", 0x1048, "Tessik", false},
        {"OSX LT 10.4, OSX GE 10.5", 0x1058, "Tessik", false},  // the second clause starts with an empty word
        {"OSX,OSX XX 10.4", 0x1068, "Tessik", true},            // clauses after a match are not examined
        {"MacOS XX 10.4", 0x1068, "Tessik", false},             // operators are checked only for this system
        {"OSX GT -", 0x1068, "Tessik", true},                   // a range without versions reads as 0
    };
    for (PlatformCase const& c : cases) {
        EXPECT_EQ(
            AAttribute::IsPlatformSupported(AQVString(c.platform), AQVString("OSX"), c.version, AQVString(c.codeBase)),
            c.supported)
            << '"' << c.platform << "\" at 0x" << std::hex << c.version;
    }
}

// Malformed clauses raise instead of answering false. Clauses are read from the left, so
// "MacOS,,OSX" raises at its empty second clause before the matching third one is reached,
// although a wholly empty condition merely answers false.
TEST(PlatformCondition, IllegalClausesRaise)
{
    struct {
        char const* platform;
        char const* message;
    } const cases[] = {
        {"OSX XX 10.4", "Platform tag with illegal operator found: \"OSX XX 10.4\" in AAttribute::IsPlatformSupported"},
        {"OSX IN 10.4", "Illegal Platform range tag found: \"OSX IN 10.4\" in AAttribute::IsPlatformSupported"},
        {"OSX GT 10.4 Tessik extra",
         "Illegal Platform tag found: \"OSX GT 10.4 Tessik extra\" in AAttribute::IsPlatformSupported"},
        {"MacOS,,OSX", "Illegal Platform tag found: \"\" in AAttribute::IsPlatformSupported"},
        {"MacOS,", "Illegal Platform tag found: \"\" in AAttribute::IsPlatformSupported"},
    };
    for (auto const& c : cases) {
        int code = 0;
        EXPECT_EQ(RaisedMessage(
                      [&] {
                          AAttribute::IsPlatformSupported(AQVString(c.platform), AQVString("OSX"), 0x1068,
                                                          AQVString("Tessik"));
                      },
                      &code),
                  c.message);
        EXPECT_EQ(code, trvutils::kTamselBadParameterError);
    }
}

// Passing version 0 to CheckPlatform means the current system version, and another number replaces
// it. That is why "old" (LT 10.5) fails under 10.6.8 but passes with 0x1040.
TEST(PlatformCondition, CheckPlatformReadsTheNodeAndTheSystemVersion)
{
    UseSystemVersion("10.6.8");
    // Models directly below "tamsel printers" load whatever their platform (flag set).
    ParsedTree tree = ParseTree(
        "<tamsel><printers><any></any><old Platform=\"OSX LT 10.5\"></old><new Platform=\"OSX GE 10.5\"></new>"
        "</printers></tamsel>",
        kLoadTypeFull, 1);
    AAttribute* r = tree.root->GetRelativeChild(AAttributePath("tamsel printers"), false);
    AQVString tessik("Tessik");
    // A node without a Platform attribute is accepted.
    EXPECT_TRUE(r->GetNamedChild(AQVString("any"), false)->CheckPlatform(0, tessik));
    EXPECT_TRUE(r->GetNamedChild(AQVString("new"), false)->CheckPlatform(0, tessik));
    EXPECT_FALSE(r->GetNamedChild(AQVString("old"), false)->CheckPlatform(0, tessik));
    EXPECT_TRUE(r->GetNamedChild(AQVString("old"), false)->CheckPlatform(0x1040, tessik));
    // The system version 10.4.11 has to rank below 10.5 here, whereas the same text inside a
    // condition reads as 0x10411 and ranks above 0x1050. The two conversions are not
    // interchangeable.
    UseSystemVersion("10.4.11");
    EXPECT_TRUE(r->GetNamedChild(AQVString("old"), false)->CheckPlatform(0, tessik));
    // Puts the usual version back so that a following test does not run as 10.4.11.
    UseSystemVersion("10.6.8");
}

TEST(LoadPolicy, FiltersByPlatformCodeBaseAndPrintersRoot)
{
    UseSystemVersion("10.6.8");
    std::string const xml = "<tamsel><printers>"
                            "<m1 Platform=\"Windows\"><deep Platform=\"Windows\"></deep><kept></kept></m1>"
                            "</printers>"
                            "<t CodeBase=\"Tamsel\"></t><k CodeBase=\"Tessik\"></k><lower CodeBase=\"tessik\"></lower>"
                            "<x><tamsel><printers><m2 Platform=\"Windows\"></m2></printers></tamsel></x>"
                            "</tamsel>";
    // With flag 1, m1 survives its foreign platform as a direct child of "tamsel printers", but
    // the exemption does not reach its child "deep". The CodeBase attribute is compared with case,
    // so "tessik" is rejected, unlike a code base named inside a Platform condition.
    struct {
        int printersRoot;
        char const* path;
        bool present;
    } const cases[] = {
        {1, "tamsel printers m1", true},
        {1, "tamsel printers m1 deep", false},
        {1, "tamsel printers m1 kept", true},
        {0, "tamsel printers m1", false},
        {1, "tamsel t", false},
        {1, "tamsel k", true},
        {1, "tamsel lower", false},
        {1, "tamsel x tamsel printers", true},
        {1, "tamsel x tamsel printers m2", false},  // only the document's own "tamsel printers"
    };
    for (auto const& c : cases) {
        ParsedTree tree = ParseTree(xml, kLoadTypeFull, c.printersRoot);
        EXPECT_EQ(tree.root->GetRelativeChildNoThrow(AAttributePath(c.path), false) != nullptr, c.present)
            << c.path << " with flag " << c.printersRoot;
    }
    // The policy supplies both the code base and the system version: under 10.6.8, 0x1068
    // satisfies GE 10.6 (0x1060) but not GE 10.7 (0x1070).
    std::unique_ptr<AKorvathAttribLoadPolicy> policy(
        AKorvathAttribLoadPolicy::Create(AKorvathAttribLoadPolicy::kCodeBaseTamsel, 0));
    EXPECT_EQ(Text(policy->GetCodeBaseName()), "Tamsel");
    EXPECT_TRUE(policy->IsPlatformSupported(AQVString("OSX GE 10.6 Tamsel")));
    EXPECT_FALSE(policy->IsPlatformSupported(AQVString("OSX GE 10.7")));
}

}  // namespace
