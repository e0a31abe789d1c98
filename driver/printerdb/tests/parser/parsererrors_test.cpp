// What CreateJobSettings refuses, with its messages, and what it accepts
// without complaint: faulty rule texts, switched-off nodes, a model without
// resolutions reporting.
#include "ParserTestSupport.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>

using namespace parser_test;

namespace {

// The message without the code suffix, or "" when nothing was raised.
std::string Failure(ScratchFolder const& folder)
{
    // Only AQVException becomes text; an exception of another type leaves this function and fails
    // the test.
    try {
        Build(folder.Path(), "Scratch_Model");
    } catch (trvutils::AQVException const& e) {
        std::string text = e.what();
        // The last " (code " is where the text is cut, so the same words earlier in a message
        // stay. Without a suffix rfind gives npos, and substr then returns the whole text.
        return text.substr(0, text.rfind(" (code "));
    }
    // An empty text cannot contain an expected message, so a description that builds without
    // complaint fails its case in the table.
    return "";
}

// Shared by settings whose value type is not the point of a case. The range and resolution cases
// write their own node, and the case about a missing value type leaves it out.
std::string const kOrdinal = "<value-type Type=\"STRING\">AOrdinalValue</value-type>";

// The name serves as element tag and as user name, so it must be a valid XML tag. The inner text
// goes in unescaped and has to be well-formed by itself. A case about a missing user name cannot
// use this helper and writes its node out.
std::string Setting(std::string const& name, std::string const& inner)
{
    return "<" + name + "><user-name Type=\"STRING\">" + name + "</user-name>" + inner + "</" + name + ">";
}

// One faulty description: the label is printed when the case fails, the body is what WriteModel
// receives, and the message may be just a part of the text raised.
struct ErrorCase {
    char const* what;
    std::string body;
    std::string message;  // found in the exception's message
};

TEST(ParserErrorsTest, RefusedDescriptionsRaiseTheirMessage)
{
    std::string const jobSettings = "<job-settings>";
    // Each body is meant to break one rule and keep the rest in order, so that the build gets as
    // far as the check in question. In the cell case Axes names one setting, T, while x.y has two
    // parts, so 2 parts against 1 axis is refused; T is defined there so that the axis itself is
    // not the fault.
    ErrorCase const cases[] = {
        {"no job-settings node", "", "Child name \"job-settings\" not found"},
        {"setting without user name",
         "<job-settings><S>" + kOrdinal + "<possible-values><a/></possible-values></S></job-settings>",
         "\"user-name\""},
        {"setting without value type",
         "<job-settings>" + Setting("S", "<possible-values><a/></possible-values>") + "</job-settings>", "value-type"},
        {"enabled state of a missing setting",
         "<job-settings><XEnabledState><is-enabled-state-setting-of Type=\"STRING\">X</is-enabled-state-setting-of>"
         "</XEnabledState></job-settings>",
         "Invalid parent setting name for the enabled-state setting XEnabledState in the XML"},
        {"possible values that make no value",
         "<job-settings>" +
             Setting("S",
                     kOrdinal +
                         "<possible-values><Default Type=\"STRING\">a</Default>"
                         "</possible-values>") +
             "</job-settings>",
         "The possible values tag for setting S contained no valid values!"},
        {"range in a string setting",
         "<job-settings>" +
             Setting("S",
                     "<value-type Type=\"STRING\">AStringValue</value-type><possible-values><r>"
                     "<minimum Type=\"INTEGER\">1</minimum><maximum Type=\"INTEGER\">2</maximum></r>"
                     "</possible-values>") +
             "</job-settings>",
         "Currently, you can only use range-valued tags in settings whose value type is AIntegerValue. The "
         "setting S violates this rule."},
        {"matrix without axes",
         "<job-settings>" +
             Setting("S",
                     kOrdinal +
                         "<matrix-values Type=\"MATRIX\"><_ANY_><P/></_ANY_>"
                         "</matrix-values>") +
             "</job-settings>",
         "The matrix tag at tamsel printers Scratch_Model job-settings S matrix-values doesn't specify its axes "
         "with the Axes attribute"},
        {"matrix cell with too many parts",
         "<job-settings>" + Setting("T", kOrdinal + "<possible-values><x/></possible-values>") +
             Setting("S",
                     kOrdinal +
                         "<matrix-values Type=\"MATRIX\" Axes=\"T\"><x.y><P/></x.y>"
                         "</matrix-values>") +
             "</job-settings>",
         "The number of elements in the matrix cell at tamsel printers Scratch_Model job-settings S "
         "matrix-values x.y doesn't match the number of axes of the matrix as specified in the Axes attribute"},
        {"unregistered initialisation function",
         "<job-settings>" +
             Setting("S",
                     kOrdinal +
                         "<initialization-function Type=\"STRING\">NoSuchFunction"
                         "</initialization-function>") +
             "</job-settings>",
         "AJSInitFunctionFactory::Create - not registered: NoSuchFunction"},
        {"resolutions reported but no print quality",
         "<other-printer-settings><supports-resolutions-reporting/></other-printer-settings><job-settings>" +
             Setting("QVPaperType", kOrdinal + "<possible-values><plain/></possible-values>") +
             Setting("QVOutputResolution",
                     "<value-type Type=\"STRING\">AStringValue</value-type>"
                     "<initialization-function Type=\"STRING\">AJSResolutionInitFunction"
                     "</initialization-function>") +
             "</job-settings>",
         "Can not construct resolution setting because parent settings are missing in the graph."},
    };
    for (ErrorCase const& c : cases) {
        // A new folder for each case keeps the model file of one case out of the next.
        ScratchFolder folder;
        folder.WriteModel(c.body);
        std::string message = Failure(folder);
        // An expectation rather than an assertion, so the remaining cases still run after a
        // mismatch. An empty text after the label means that nothing was raised.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

// Build is called directly here, not through Failure, so an exception fails the test.
TEST(ParserErrorsTest, FaultyRulesAndSwitchedOffNodesAreNoFailures)
{
    ScratchFolder folder;
    // The valid-values rule breaks off inside its braces and the default rule has no condition
    // after "whenever". The value c and the heuristic's GetValue are switched off, so c must not
    // appear among the values and the unknown heuristic name must not raise.
    folder.WriteModel(
        "<job-settings>" +
        Setting("S",
                kOrdinal +
                    "<possible-values><a/><b/><c AVAILABLE=\"NO\"></c></possible-values>"
                    "<valid-values Type=\"STRING\">a: T in {.</valid-values>"
                    "<default-value Type=\"STRING\">b whenever.</default-value>"
                    "<heuristics><GetValue AVAILABLE=\"NO\"><HeuristicName Type=\"STRING\">NoSuchHeuristic"
                    "</HeuristicName></GetValue></heuristics>") +
        "</job-settings>");
    // The expected text lists the valid values, then ">" and the default. Had the default rule
    // been kept, b would stand after the sign instead of a.
    BuiltModel built = Build(folder.Path(), "Scratch_Model");
    // The faulty texts lose all their rules: both available values valid, the
    // first the default.
    EXPECT_EQ(ValidFor(built, "S", {}), "a,b>a");
}

// The description has no supports-resolutions-reporting node. The same initialisation function
// that raises for missing parent settings in the table above must then succeed without paper type
// or print quality.
TEST(ParserErrorsTest, WithoutResolutionsReportingTheResolutionIsAHiddenPlaceholder)
{
    ScratchFolder folder;
    folder.WriteModel("<job-settings>" +
                      Setting("QVInputKResolution",
                              "<value-type Type=\"STRING\">AResolutionValue</value-type>"
                              "<initialization-function Type=\"STRING\">"
                              "AJSResolutionInitFunction</initialization-function>") +
                      Setting("QVOutputResolution",
                              "<value-type Type=\"STRING\">AStringValue</value-type>"
                              "<initialization-function Type=\"STRING\">"
                              "AJSResolutionInitFunction</initialization-function>") +
                      "</job-settings>");
    BuiltModel built = Build(folder.Path(), "Scratch_Model");
    // The placeholder follows the value type: a resolution setting gets i0x0, a string setting
    // gets "dummy value". In both it is the one valid value and also the default.
    EXPECT_EQ(ValidFor(built, "QVInputKResolution", {}), "i0x0>i0x0");
    EXPECT_EQ(ValidFor(built, "QVOutputResolution", {}), "dummy value>dummy value");
    // The description defines no enabled-state settings, so the build has added this one. Its
    // single value leaves no way to show the resolution.
    EXPECT_EQ(ValidFor(built, "QVOutputResolutionEnabledState", {}), "notapplicable-hidden>notapplicable-hidden");
    // Reads the current value rather than the valid ones, so the hidden state must already be set
    // after the build.
    EXPECT_EQ(built.Setting("QVInputKResolutionEnabledState")->GetValue()->GetCodeName(),
              AQVString("notapplicable-hidden"));
}

}  // namespace
