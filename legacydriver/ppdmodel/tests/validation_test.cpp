// What the checks report: the exact lines ForEachMessage prints through
// PrintError, and the reporter's context stack around every check.
#include "ReporterCapture.h"

#include <ppdmodel/PPDChecks.h>
#include <ppdmodel/PPDValueBuilders.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace PPD;

std::string Repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

// The second part of the word stays empty, so the rows built with this helper test the option name
// alone. The name goes through c_str() and would end at an embedded NUL.
AWord Choice(std::string const& name)
{
    return AWord(AQVString(name.c_str()), AQVString());
}

// A recorder of keyword K with one main word of the given option.
AKeyWordRecorder WithChoice(std::string const& keyword, std::string const& option,
                            ABaseValue const& value = AStringValue("v", ""))
{
    // The keyword is not checked while the recorder is built. A bad one is stored as it is and
    // shows up when Validate runs, which lets the rows below pass in broken keywords and options.
    AKeyWordRecorder recorder(AQVString(keyword.c_str()));
    recorder.AddMainWord(value, Choice(option));
    return recorder;
}

// Builds a keyword of the given length with up to three sections, each holding one harmless entry,
// so that the length is the one thing that can fail. A section uses up part of the 40 characters:
// the expected lines report 33 with a default as 41, 40 with main words as 41 and 35 with param
// words as 41, which is 8, 1 and 6 characters more than the keyword itself.
AKeyWordRecorder KeywordOfLength(std::size_t length, bool withDefault, bool withMain, bool withParam)
{
    AKeyWordRecorder recorder(AQVString(Repeat('K', length).c_str()));
    if (withDefault)
        recorder.SetDefault(Choice("D"));
    if (withMain)
        recorder.AddMainWord(AStringValue("v", ""), Choice("M"));
    if (withParam)
        recorder.AddParamWord(ACustomPageSizeValue(1L, 0L, 1L), Choice("P"));
    return recorder;
}

// One row of the table: what to run, the result it must return and the exact text it must leave in
// the reporter. The check is called many times with different reporters, so it has to build its
// objects afresh on each call and keep no state between calls.
struct ValidationCase {
    char const* name;
    std::function<bool(IStatusReporter&)> check;
    bool passes;
    std::string lines;
};

// These three strings must stay above kValidation. Objects at namespace scope in one source file
// are initialized in the order of their definition, and the table joins these into its expected
// lines while it is being built. The lambdas can name k41 without a capture because it is not a
// local variable.
std::string const k41 = Repeat('X', 41);
std::string const kOf41 = " for KeyWordRecorder: " + Repeat('K', 41) + "\n";
// Fits the rows whose counted length comes to exactly 41. The rows that reach 42 or 47 spell out
// their own text. The comparison is exact, so the spelling has to match what the check prints.
std::string const kTooLong = "ERR to mauch symbols: 41. Only 40 available.";

// Both table-driven tests walk these rows, so a new row is also run through the context stack
// test. A passing row expects empty text. In a failing row each message ends with a line break,
// and its contexts follow " for ", joined by " of ".
std::vector<ValidationCase> const kValidation = {
    {"option of 40 characters", [](IStatusReporter& r) { return WithChoice("K", Repeat('X', 40)).Validate(r); }, true,
     ""},
    {"option of 41 characters, with its contexts innermost first",
     [](IStatusReporter& r) { return WithChoice("K", k41).Validate(r); }, false,
     kTooLong + " for Option: " + k41 + " of MainWord of KeyWordRecorder: K\n"},
    // Keyword limits: 40 alone, 32 with a default, 39 with main words, 34 with param words.
    {"keyword of 40", [](IStatusReporter& r) { return KeywordOfLength(40, false, false, false).Validate(r); }, true,
     ""},
    {"keyword of 41", [](IStatusReporter& r) { return KeywordOfLength(41, false, false, false).Validate(r); }, false,
     kTooLong + kOf41},
    {"keyword of 32 with a default",
     [](IStatusReporter& r) { return KeywordOfLength(32, true, false, false).Validate(r); }, true, ""},
    {"keyword of 33 with a default",
     [](IStatusReporter& r) { return KeywordOfLength(33, true, false, false).Validate(r); }, false,
     kTooLong + " for DefaultKeyWord of KeyWordRecorder: " + Repeat('K', 33) + "\n"},
    {"keyword of 39 with main words",
     [](IStatusReporter& r) { return KeywordOfLength(39, false, true, false).Validate(r); }, true, ""},
    {"keyword of 40 with main words",
     [](IStatusReporter& r) { return KeywordOfLength(40, false, true, false).Validate(r); }, false,
     kTooLong + " for MainWord of KeyWordRecorder: " + Repeat('K', 40) + "\n"},
    {"keyword of 34 with param words",
     [](IStatusReporter& r) { return KeywordOfLength(34, false, false, true).Validate(r); }, true, ""},
    {"keyword of 35 with param words",
     [](IStatusReporter& r) { return KeywordOfLength(35, false, false, true).Validate(r); }, false,
     kTooLong + " for ParamWord of KeyWordRecorder: " + Repeat('K', 35) + "\n"},
    {"a failing default section hides the main words",
     [](IStatusReporter& r) {
         // With 39 characters the main words would still fit, as 39 + 1 is 40, but the default
         // section comes to 39 + 8 = 47. The failure can therefore come from the default section
         // alone.
         AKeyWordRecorder recorder = KeywordOfLength(39, true, true, false);
         // This option has a blank and would add a symbol message of its own if the main words
         // were reached. Its absence from the expected text is what the row proves.
         recorder.AddMainWord(AStringValue("v", ""), Choice("bad option"));
         return recorder.Validate(r);
     },
     false,
     "ERR to mauch symbols: 47. Only 40 available. for DefaultKeyWord of KeyWordRecorder: " + Repeat('K', 39) + "\n"},
    {"a bad keyword is reported by both primitive checks and ends the check",
     [](IStatusReporter& r) { return WithChoice(k41.substr(0, 40) + ":", "bad option").Validate(r); }, false,
     kTooLong + " for KeyWordRecorder: " + k41.substr(0, 40) + ":\n" +
         "ERR Symbol: : is not allowable. for KeyWordRecorder: " + k41.substr(0, 40) + ":\n"},
    // Characters: only the first bad one is reported.
    {"colon", [](IStatusReporter& r) { return WithChoice("K", "a:b").Validate(r); }, false,
     "ERR Symbol: : is not allowable. for Option: a:b of MainWord of KeyWordRecorder: K\n"},
    {"slash", [](IStatusReporter& r) { return WithChoice("K", "a/b").Validate(r); }, false,
     "ERR Symbol: / is not allowable. for Option: a/b of MainWord of KeyWordRecorder: K\n"},
    {"blank", [](IStatusReporter& r) { return WithChoice("K", "a b").Validate(r); }, false,
     "ERR Symbol:   is not allowable. for Option: a b of MainWord of KeyWordRecorder: K\n"},
    {"DEL", [](IStatusReporter& r) { return WithChoice("K", "a\x7f").Validate(r); }, false,
     "ERR Symbol: \x7f is not allowable. for Option: a\x7f of MainWord of KeyWordRecorder: K\n"},
    {"non-ASCII letter",
     [](IStatusReporter& r) {
         // The literal is split before the "e" because a hex escape takes in as many hex digits as
         // follow, and "\x9fe" would be read as one escape. The expected line names the two bytes
         // c3 b6 together as one symbol, and leaves out the second non-ASCII letter.
         return WithChoice("K",
                           "Gr\xc3\xb6\xc3\x9f"
                           "e")
             .Validate(r);
     },
     false,
     "ERR Symbol: \xc3\xb6 is not allowable. for Option: Gr\xc3\xb6\xc3\x9f"
     "e of MainWord of KeyWordRecorder: K\n"},
    {"character outside the basic plane",
     [](IStatusReporter& r) { return WithChoice("K", "a\xf0\x9f\x92\xbf").Validate(r); }, false,
     "ERR Symbol: \xf0\x9f\x92\xbf is not allowable. for Option: a\xf0\x9f\x92\xbf of MainWord of KeyWordRecorder: "
     "K\n"},
    {"only the first bad character", [](IStatusReporter& r) { return WithChoice("K", "a b:c/").Validate(r); }, false,
     "ERR Symbol:   is not allowable. for Option: a b:c/ of MainWord of KeyWordRecorder: K\n"},
    {"every printable character but colon and slash",
     [](IStatusReporter& r) { return WithChoice("K", "!~09AZaz.-_*\"^").Validate(r); }, true, ""},
    {"only the first failing entry of a list",
     [](IStatusReporter& r) {
         // Both options contain a blank. One expected line means that the walk over the main words
         // stops at the first entry that fails, so "c d" is not reported.
         AKeyWordRecorder recorder = WithChoice("K", "a b");
         recorder.AddMainWord(AStringValue("v", ""), Choice("c d"));
         return recorder.Validate(r);
     },
     false, "ERR Symbol:   is not allowable. for Option: a b of MainWord of KeyWordRecorder: K\n"},
    {"length, symbol and translation of one word all report",
     [](IStatusReporter& r) { return WithChoice("K", k41 + " ").Validate(r); }, false,
     "ERR to mauch symbols: 42. Only 40 available. for Option: " + k41 + "  of MainWord of KeyWordRecorder: K\n" +
         "ERR Symbol:   is not allowable. for Option: " + k41 + "  of MainWord of KeyWordRecorder: K\n"},
    // Values.
    {"plain value starting with ^",
     [](IStatusReporter& r) { return WithChoice("K", "o", AStringValue("^x", "any: text/at all")).Validate(r); }, false,
     "ERR Can't start from \" or ^ symbol. for StringValue: ^x of MainWord of KeyWordRecorder: K\n"},
    {"plain value starting with a double quote",
     [](IStatusReporter& r) { return WithChoice("K", "o", AStringValue("\"x", "")).Validate(r); }, false,
     "ERR Can't start from \" or ^ symbol. for StringValue: \"x of MainWord of KeyWordRecorder: K\n"},
    {"the same characters later in a plain value",
     [](IStatusReporter& r) { return WithChoice("K", "o", AStringValue("x^\"", "")).Validate(r); }, true, ""},
    {"the value is not checked when its word fails",
     [](IStatusReporter& r) { return WithChoice("K", "a b", AStringValue("^x", "")).Validate(r); }, false,
     "ERR Symbol:   is not allowable. for Option: a b of MainWord of KeyWordRecorder: K\n"},
    {"invocation with double quotes, one message",
     [](IStatusReporter& r) { return WithChoice("K", "o", AInvocationValue("a\"b\"c")).Validate(r); }, false,
     "ERR Can't contain \" for InvocationValue: a\"b\"c of MainWord of KeyWordRecorder: K\n"},
    {"quoted value always passes",
     [](IStatusReporter& r) { return WithChoice("K", "o", AQuotedValue("\"^\"")).Validate(r); }, true, ""},
    {"custom parameter checked as a plain value",
     [](IStatusReporter& r) {
         // A plain string value stands where a page size value would usually be, to show that a
         // param word has its value checked by the value's own rules. The keyword has 14
         // characters, well within the 34 allowed with param words, so its length adds no message.
         AKeyWordRecorder recorder("CustomPageSize");
         recorder.AddParamWord(AStringValue("^1", ""), Choice("Width"));
         return recorder.Validate(r);
     },
     false,
     "ERR Can't start from \" or ^ symbol. for StringValue: ^1 of ParamWord of KeyWordRecorder: CustomPageSize\n"},
    {"an entry with an empty word and an empty value is not checked",
     [](IStatusReporter& r) {
         // One such entry goes into each list, with a different value type in each, so neither the
         // main words nor the param words may report it.
         AKeyWordRecorder recorder("K");
         recorder.AddMainWord(AStringValue("", ""), AWord(AQVString(), AQVString()));
         recorder.AddParamWord(AInvocationValue(""), AWord(AQVString(), AQVString()));
         return recorder.Validate(r);
     },
     true, ""},
    // Constraints, blocks and groups.
    {"constraints pass", [](IStatusReporter& r) { return AConstrain(nullptr, "B", "x y", "", true).Validate(r); }, true,
     ""},
    {"a UI block reports its recorder, its word and its kind",
     [](IStatusReporter& r) { return AUI(AWord("Bad Key", AQVString()), AUI::kPickOne).Validate(r); }, false,
     "ERR Symbol:   is not allowable. for KeyWordRecorder: Bad Key of UI: Bad Key\n"
     "ERR Symbol:   is not allowable. for Option: Bad Key of UI: Bad Key\n"},
    {"a group whose failing recorder hides its blocks, not its name",
     [](IStatusReporter& r) {
         // The name itself is bad, as it starts with ^. Its message is expected last, which shows
         // that the name is still checked after the recorders have failed.
         AGroup group(AStringValue("^Paper", "Paper"));
         group.AddConstraint(AQVString("A"), AQVString("B"), AQVString(), AQVString(), false);
         // This block has a blank in its name and would report if it were reached. No expected
         // line mentions it, because the failing recorders below end the check before the blocks.
         group.AddUI(AWord("Bad Block", AQVString()), AUI::kAutomatic);
         // Two bad recorders are added to show that the group goes on after the first failure and
         // reports both, unlike the entries within one recorder, where the first failure ends the
         // list.
         group.AddKeyWordRecorder(AQVString("Bad Recorder"));
         group.AddKeyWordRecorder(AQVString("Bad:Recorder"));
         return group.Validate(r);
     },
     false,
     "ERR Symbol:   is not allowable. for KeyWordRecorder: Bad Recorder of Group: ^Paper\n"
     "ERR Symbol: : is not allowable. for KeyWordRecorder: Bad:Recorder of Group: ^Paper\n"
     "ERR Can't start from \" or ^ symbol. for StringValue: ^Paper of Group: ^Paper\n"},
    {"a group whose constraints and recorders pass reports every block",
     [](IStatusReporter& r) {
         // Name, constraint and recorder are all good here, so the check gets as far as the
         // blocks.
         AGroup group(AStringValue("Paper", ""));
         group.AddConstraint(AQVString("A"), AQVString("B"), AQVString(), AQVString(), false);
         group.AddKeyWordRecorder(AQVString("Fine"));
         // The bad name is expected twice, once as the keyword of the block's recorder and once as
         // the option of its word. The default choice is good and adds nothing.
         group.AddUI(AWord("Bad:One", AQVString()), AUI::kAutomatic)->SetDefaultChoice(Choice("x"));
         // This block has a good name and fails through the value of its default choice, a lone
         // double quote. Its message after those of the first block shows that a failing block
         // does not stop the next one.
         group.AddUI(AWord("Fine", AQVString()), AUI::kAutomatic)
             ->AddDefaultChoice(AInvocationValue("\""), Choice("y"), false);
         return group.Validate(r);
     },
     false,
     "ERR Symbol: : is not allowable. for KeyWordRecorder: Bad:One of UI: Bad:One of Group: Paper\n"
     "ERR Symbol: : is not allowable. for Option: Bad:One of UI: Bad:One of Group: Paper\n"
     "ERR Can't contain \" for InvocationValue: \" of MainWord of KeyWordRecorder: Fine of UI: Fine of Group: Paper\n"},
    {"an empty group passes when its name does",
     [](IStatusReporter& r) { return AGroup(AStringValue("General", "General")).Validate(r); }, true, ""},
};

TEST(Validation, EachCheckReportsTheExactLines)
{
    // The expectations do not abort the test, so one failing row still lets the remaining rows
    // run, and the row's name tells which one failed.
    for (ValidationCase const& row : kValidation) {
        // A new reporter for each row keeps the messages of earlier rows out of the compared text.
        AStatusReporter reporter;
        // This call runs the check and fills the reporter, so it has to come before the lines are
        // read.
        EXPECT_EQ(row.check(reporter), row.passes) << row.name;
        EXPECT_EQ(ppdmodeltest::ErrorLines(reporter), row.lines) << row.name;
    }
}

// The primitive checks accept a null reporter and then give their answer through the return value
// alone. An empty text and a length of 0 pass, and the limit is inclusive: 40 passes and 41 fails.
TEST(Validation, PrimitiveChecksWithoutReporter)
{
    EXPECT_TRUE(CheckSymbol(AQVString(), nullptr));
    EXPECT_FALSE(CheckSymbol(AQVString("a:b"), nullptr));
    EXPECT_TRUE(CheckLength(0, nullptr));
    EXPECT_TRUE(CheckLength(40, nullptr));
    EXPECT_FALSE(CheckLength(41, nullptr));
}

// Counts what the checks push and pop, and can fail the n-th message.
class CountingReporter : public AStatusReporter {
public:
    // The index counts from 0, so 0 fails the first message. The default of -1 never matches,
    // because the count starts at 0 and goes up.
    explicit CountingReporter(int failAtMessage = -1) : failAt_(failAtMessage) {}

    void AddMessage(AQVString const& text) override
    {
        // The comparison uses the count before this message, and the count goes up even when the
        // message fails. The exception leaves before the base class is called, so the failed
        // message is not stored.
        if (messages_++ == failAt_)
            throw std::runtime_error("no room for the message");
        AStatusReporter::AddMessage(text);
    }
    void PushContext(AQVString const& name) override
    {
        // The depth is tracked here as pushes minus pops, next to the base class's own stack, so
        // the test can read it without printing anything.
        ++depth_;
        AStatusReporter::PushContext(name);
    }
    void PopContext() override
    {
        --depth_;
        AStatusReporter::PopContext();
    }

    int Depth() const { return depth_; }
    int Messages() const { return messages_; }

private:
    int failAt_;
    int depth_ = 0;
    int messages_ = 0;
};

// Each row runs once to count its messages, then once more for each message, with that message
// throwing. A row with two messages, such as the bad keyword with a colon, is repeated with
// failing at 0 and at 1. Rows without messages have the first run only.
TEST(Validation, ContextStackIsAsBeforeAfterEveryCheckAlsoWhenOneThrowsMidway)
{
    for (ValidationCase const& row : kValidation) {
        CountingReporter counting;
        // The outer context stands for one the caller has open. With it in place a missing pop
        // leaves 2 or more and one pop too many leaves 0, so both differ from the expected 1.
        counting.PushContext(AQVString("outer"));
        row.check(counting);
        EXPECT_EQ(counting.Depth(), 1) << row.name;
        for (int failing = 0; failing < counting.Messages(); ++failing) {
            CountingReporter throwing(failing);
            throwing.PushContext(AQVString("outer"));
            // The exception has to reach the caller instead of being swallowed by the check. The
            // contexts opened up to that point must be closed on the way out, which the next line
            // verifies.
            EXPECT_THROW(row.check(throwing), std::runtime_error) << row.name << ", message " << failing;
            EXPECT_EQ(throwing.Depth(), 1) << row.name << ", message " << failing;
        }
    }
}

// A message has to remember its contexts from the moment it is added, since printing happens after
// they have been popped.
TEST(Validation, MessagesKeepTheContextsOpenWhenTheyArrived)
{
    AStatusReporter reporter;
    reporter.PushContext(AQVString("P"));
    reporter.PushContext(AQVString("Q"));
    reporter.AddMessage(AQVString("first"));
    // Q is closed before R opens under the same P. The first message must go on naming Q, and the
    // second must name R without any trace of Q.
    reporter.PopContext();
    reporter.PushContext(AQVString("R"));
    reporter.AddMessage(AQVString("second"));
    reporter.PopContext();
    reporter.PopContext();
    // With no context open, the printed line has no " for " part at all.
    reporter.AddMessage(AQVString("outside"));
    std::string const lines = "ERR first for Q of P\nERR second for R of P\nERR outside\n";
    EXPECT_EQ(ppdmodeltest::ErrorLines(reporter), lines);
    // Reading the lines must not use up the messages or change their contexts, so a second call
    // gives the same text.
    EXPECT_EQ(ppdmodeltest::ErrorLines(reporter), lines) << "printing again changes nothing";
    EXPECT_EQ(ppdmodeltest::ErrorLines(AStatusReporter()), "");
}

}  // namespace
