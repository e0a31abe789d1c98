/*
 * Loads folders of XML description files into one attribute tree and checks the answers to path,
 * link, variable, matrix and merge queries on it. Part of the tests read fixed files under the
 * test data folder; the others write small databases into a temporary folder, down to whole
 * bundles with their own Info.plist. Loading comes first, then variables are set, then nodes are
 * looked up. Order matters because a link keeps its outcome after its first use, failures
 * included, so an early lookup can change what a later one on the same manager sees.
 */
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AttributeMgrHelper.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>

#include "TreeSupport.h"

#include <testsupport/TempFolder.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using trvutils::AQVString;

namespace {

using ManagerPtr = ASharedObjectPtr<IAttributeMgr>;

// The sub folder may name a folder or a single file below the data folder. The policy is a local
// that is gone once this returns, while callers go on querying the manager, so those queries must
// not depend on it.
ManagerPtr Loaded(char const* folder, char const* subFolder, LoadType type = kLoadTypeFull, int printersRoot = 1)
{
    // Set ahead of the load, as in the other tests here, so that the outcome does not hang on the
    // machine that runs the tests.
    UseSystemVersion("10.6.8");
    ManagerPtr manager(AAttributeMgr::Create(), false);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, printersRoot);
    manager->Load(AQVString(TestData(folder).c_str()), type, policy, AQVString(subFolder));
    return manager;
}

// Keeps the manager's own order, which the tests compare as load order, so the result must not be
// sorted here.
std::vector<std::string> LoadedFiles(IAttributeMgr& manager)
{
    std::vector<std::string> files;
    for (unsigned long i = 0; i < manager.GetLoadedFileCount(); ++i)
        files.push_back(Text(manager.GetLoadedFile(i)));
    return files;
}

// The value of a node as text, for comparing many kinds in one table.
std::string ValueText(AAttribVal const& v)
{
    switch (v.GetType()) {
    case AAttribVal::kTypeFloat:
        // std::to_string prints six decimals, which is why the table below expects 2.200000 for
        // gamma.
        return std::to_string(v.GetFloat());
    case AAttribVal::kTypeInteger:
        return std::to_string(v.GetInteger());
    case AAttribVal::kTypeString:
        return Text(v.GetString());
    case AAttribVal::kTypeBoolean:
        return v.GetBoolean() ? "true" : "false";
    // Two hex digits per byte keep zero bytes and leading zeros visible: the four bytes 1b 45 00
    // 40 become 1b450040. The buffer has room for two digits and the closing null.
    case AAttribVal::kTypeData: {
        std::string hex;
        char byte[4];
        for (unsigned long i = 0; i < v.GetData().size(); ++i) {
            std::snprintf(byte, sizeof byte, "%02x", v.GetData()[i]);
            hex += byte;
        }
        return hex;
    }
    // Elements are rendered by recursion, so nested arrays work too. A semicolon follows the last
    // element as well: two trays give [upper;lower;], and an empty array gives [].
    case AAttribVal::kTypeArray: {
        std::string text = "[";
        for (AAttribVal const& e : v.GetArrayElements())
            text += ValueText(e) + ";";
        return text + "]";
    }
    // Shows the chosen value ahead of the list of choices, so one string checks both.
    case AAttribVal::kTypePick: {
        std::string text = "pick " + ValueText(v.GetPickValue()->pick) + " of [";
        for (AAttribVal const& e : v.GetPickValue()->values)
            text += ValueText(e) + ";";
        return text + "]";
    }
    // Nodes without a value type end here. The marker keeps them apart from a string value that is
    // merely empty.
    default:
        return "<none>";
    }
}

// One manager serves the whole suite, so the files are parsed once. The price is shared state: a
// link resolved or broken by one test stays so for the next, and a test that changed a variable
// here would affect the others.
class Database : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        manager_ = Loaded("db", "Printers");
        // Variables go in after the load, because a load forgets them, and before the first query,
        // because a link that needs an unset variable breaks and a first setting does not bring it
        // back.
        manager_->SetVariable(AQVString("printer-root"), AQVString("tamsel printers model-a"));
        manager_->SetVariable(AQVString("region"), AQVString("EU"));
    }
    // Drops the manager at the end of the suite instead of leaving it to the destruction of
    // statics at process exit.
    static void TearDownTestSuite() { manager_.Reset(); }
    static ManagerPtr manager_;
};
ManagerPtr Database::manager_;

TEST_F(Database, AnswersPathQueries)
{
    // Each path starts at the root. For my-media the link text is "$printer-root$ media-choice";
    // with the variable set by the fixture it becomes "tamsel printers model-a media-choice",
    // whose value is glossy.
    struct {
        char const* path;
        char const* value;
    } const cases[] = {
        {"tamsel printers model-a identity product", "Model A"},
        {"tamsel printers model-a features speed", "25"},   // own child before the link's
        {"tamsel printers model-a features name", "Base"},  // through the link
        {"tamsel printers model-a features margins Left-Margin", "240"},
        {"tamsel printers model-a my-media", "glossy"},         // $printer-root$
        {"tamsel printers model-a paper-default paper", "A4"},  // $region$
        {"tamsel printers model-a new-feature", "new"},
        {"tamsel printers model-a tessik-only", "k"},
        {"tamsel printers model-a values gamma", "2.200000"},
        {"tamsel printers model-a values count", "-7"},
        {"tamsel printers model-a values label", "Disc & label"},
        {"tamsel printers model-a values enabled", "true"},
        {"tamsel printers model-a values init", "1b450040"},
        {"tamsel printers model-a values trays", "[upper;lower;]"},
        {"tamsel printers model-a values quality", "pick normal of [draft;normal;best;]"},
        {"tamsel printers model-a values no-type", "<none>"},
        {"tamsel printers model-a values empty-tag", "<none>"},
        {"tamsel printers model-b features color", "false"},  // merged in from model B's file
        {"tamsel media-list plain", "Plain"},                 // nested include
        {"tamsel shared-setting", "from-a"},                  // the first file loaded wins
        {"tamsel base-model name", "Base"},
    };
    for (auto const& c : cases) {
        // A missing path raises instead of giving null, so the node can be used without a check.
        AAttribute* node = manager_->GetAttribute(AAttributePath(c.path));
        EXPECT_EQ(ValueText(node->GetValue(true)), c.value) << c.path;
    }
}

TEST_F(Database, MissingPathsRaiseOrAnswerNull)
{
    // The message joins the starting node's path, a blank and the requested path. From the root
    // the first part is empty, which explains the blank after the opening quote; the lookup from
    // model-a further down has none.
    struct {
        char const* path;
        char const* message;
    } const cases[] = {
        {"tamsel printers model-a old-feature", "Path \" tamsel printers model-a old-feature\" (following links)."},
        {"tamsel printers model-a tamsel-only", "Path \" tamsel printers model-a tamsel-only\" (following links)."},
        {"tamsel printers model-a features duplex",
         "Path \" tamsel printers model-a features duplex\" (following links)."},
        {"tamsel printers model-a extras anything",
         "Path \" tamsel printers model-a extras anything\" (following links)."},
        {"tamsel nothing", "Path \" tamsel nothing\" (following links)."},
    };
    // An empty path has no components, so the lookup ends where it began, at the root.
    AAttribute* root = manager_->GetAttribute(AAttributePath(""));
    for (auto const& c : cases) {
        // Cleared for each case, so that a code left over from the previous one cannot satisfy the
        // check.
        int code = 0;
        EXPECT_EQ(RaisedMessage([&] { manager_->GetAttribute(AAttributePath(c.path)); }, &code), c.message);
        EXPECT_EQ(code, trvutils::kTamselNotFoundError);
        // The same path through the variant that does not throw: not found becomes null.
        EXPECT_EQ(root->GetRelativeChildNoThrow(AAttributePath(c.path), true), nullptr) << c.path;
    }
    AAttribute* model = manager_->GetAttribute(AAttributePath("tamsel printers model-a"));
    // The name exists only behind the link of features, as the query table shows with "Base".
    // Without following links it counts as missing.
    EXPECT_EQ(RaisedMessage([&] { model->GetRelativeChild(AAttributePath("features name"), false); }),
              "Path \"tamsel printers model-a features name\" (not following links).");
    EXPECT_EQ(
        RaisedMessage([&] { model->GetNamedChild(AQVString("nope"), true); }),
        "Child name \"nope\" not found in AAttribute::GetNamedChild under attribute \"tamsel printers model-a\".");
    EXPECT_EQ(RaisedMessage([&] { root->GetParent(); }), "AAttribute::GetParent called on the root attribute");
    // Even the variant that does not throw raises here: it covers names that are not found, not
    // bad links. The link is broken from then on, so a second test on this shared manager would
    // not see the error again.
    EXPECT_EQ(RaisedMessage([&] { model->GetRelativeChildNoThrow(AAttributePath("broken x"), true); }),
              "Bad link path (\"tamsel base-model missing\") found in XML data in AAttribute::ResolveLink");
    // A node knows the file that first brought it in, as a path relative to the database folder.
    // An included file is named itself, not the file that includes it.
    EXPECT_EQ(Text(model->GetFirstFileForThisAttribute()), "Printers/a-model.xml");
    EXPECT_EQ(Text(manager_->GetAttribute(AAttributePath("tamsel media-list"))->GetFirstFileForThisAttribute()),
              "Common/media.xml");
}

// A default stands in for a not-found error: a missing child, or a text or type name that fails
// its table lookup. It does not cover a not-ready error, so a wrong type or an empty value raises
// even with a default given.
TEST_F(Database, TypedGettersWithAndWithoutDefaults)
{
    AAttribute* values = manager_->GetAttribute(AAttributePath("tamsel printers model-a values"));
    AAttribute* bad = manager_->GetAttribute(AAttributePath("tamsel printers model-a bad-values"));
    EXPECT_EQ(values->GetIntegerValForChild(AAttributePath("count")), -7);
    EXPECT_EQ(values->GetIntegerValForChild(AAttributePath("missing"), 99), 99);
    EXPECT_DOUBLE_EQ(values->GetChildFloatVal(AAttributePath("missing"), 1.5), 1.5);
    EXPECT_TRUE(bad->GetChildBooleanVal(AAttributePath("bad-bool"), true));  // YES is not in the table
    EXPECT_EQ(Text(bad->GetChildStringVal(AAttributePath("lower-type"), AQVString("d"))), "d");
    EXPECT_EQ(values->GetChildDataVal(AAttributePath("init")).size(), 4u);
    // The stored value has four bytes and the default one, so the size alone tells which of the
    // two came back.
    EXPECT_EQ(values->GetChildDataVal(AAttributePath("nope"), trvutils::ABuffer("z", 1)).size(), 1u);
    // The calls are kept as functions so that each runs inside RaisedMessage. They capture the
    // nodes by reference and must run before this test returns.
    struct {
        std::function<void()> call;
        char const* message;
        int code;
    } const raising[] = {
        {[&] { bad->GetChildBooleanVal(AAttributePath("bad-bool")); }, "Element not found in LookupInTable: YES",
         trvutils::kTamselNotFoundError},
        {[&] { bad->GetChildStringVal(AAttributePath("lower-type")); }, "Element not found in LookupInTable: string",
         trvutils::kTamselNotFoundError},
        {[&] { values->GetIntegerValForChild(AAttributePath("label"), 1); }, "Invalid type in AAttribVal::GetInteger",
         trvutils::kTamselNotReadyError},
        {[&] { bad->GetIntegerValForChild(AAttributePath("empty-int"), 1); },
         "Empty value in AAttribute::GetSimpleDataVal(integer)", trvutils::kTamselNotReadyError},
        {[&] { values->GetNamedChild(AQVString("label"), false)->GetPick(true); }, "Bad type in AAttribute::GetPick",
         trvutils::kTamselNotReadyError},
        {[&] {
             std::vector<AAttribVal> out;
             values->GetNamedChild(AQVString("label"), false)->GetArray(out, true, 0);
         },
         "Bad type in AAttribute::GetArray", trvutils::kTamselNotReadyError},
        {[&] {
             // Needs no starting value: the type is expected to be refused, and nothing reads the
             // variable afterwards.
             double d;
             values->GetNamedChild(AQVString("label"), false)->GetSimpleDataVal(d, true);
         },
         "Bad type in AAttribute::GetSimpleDataVal(float)", trvutils::kTamselNotReadyError},
    };
    for (auto const& c : raising) {
        int code = 0;
        EXPECT_EQ(RaisedMessage(c.call, &code), c.message);
        EXPECT_EQ(code, c.code) << c.message;
    }
    // Children without a value are left out of the map, not stored as empty entries. One child
    // that cannot be read, such as bad-bool with YES, makes the whole listing raise.
    std::map<AQVString, AAttribVal> children;
    values->GetChildrenValues(children);
    EXPECT_EQ(children.count(AQVString("no-type")), 0u);
    EXPECT_EQ(children.count(AQVString("gamma")), 1u);
    EXPECT_EQ(RaisedMessage([&] { bad->GetChildrenValues(children); }), "Element not found in LookupInTable: YES");
    // With an empty path the value of each tray itself is compared, not that of a node below it.
    // "lower" is the second tray, hence own child 1. A value that matches no tray raises instead
    // of giving null.
    AAttribute* trays = values->GetNamedChild(AQVString("trays"), false);
    EXPECT_EQ(PrinterInfoHelpr::FindAttribByChildValue(trays, AAttributePath(""), AAttribVal("lower")),
              trays->GetOwnChild(1));
    EXPECT_EQ(RaisedMessage(
                  [&] { PrinterInfoHelpr::FindAttribByChildValue(trays, AAttributePath(""), AAttribVal("hidden")); }),
              "The value is not found in PrinterInfoHelpr::FindAttribByChildValue.");
}

TEST_F(Database, MatrixCellsWithWildcards)
{
    AAttribute* matrix = manager_->GetAttribute(AAttributePath("tamsel printers model-a values ink-limit"));
    // One value per axis, in axis order. Media is axis 1, as checked below, so plain and glossy
    // stand second. The matrix has three cells and each case expects a different one.
    struct {
        std::vector<char const*> values;
        long long cell;
    } const cases[] = {
        {{"r300", "plain"}, 1},
        {{"r300", "glossy"}, 2},
        {{"r600", "glossy"}, 3},
    };
    for (auto const& c : cases) {
        std::vector<AQVString> values(c.values.begin(), c.values.end());
        EXPECT_EQ(matrix->GetMatrixCell(values)->GetValue(true).GetInteger(), c.cell) << c.values[0];
    }
    // Two axes need two values. A short list is refused; the absent value is not taken as a
    // wildcard.
    EXPECT_EQ(RaisedMessage([&] { matrix->GetMatrixCell({AQVString("r300")}); }),
              "Wrong number of values passed to AAttribute::GetMatrixCell");
    std::vector<AQVString> axes = matrix->GetMatrixAxes();
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(Text(axes[1]), "media");
    AttribMatrix cells = matrix->GetMatrixElements();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(Text(cells.begin()->first[0]), "");  // wildcards sort first
    AAttribute* notMatrix = manager_->GetAttribute(AAttributePath("tamsel printers model-a values"));
    // The empty list would be a wrong count as well, yet the message is about the type: that check
    // comes first.
    EXPECT_EQ(RaisedMessage([&] { notMatrix->GetMatrixCell({}); }),
              "Bad type in AAttribute::GetMatrixCell (attribute at \"tamsel printers model-a values\" doesn't have "
              "MATRIX type)");
}

TEST_F(Database, LinkedChildrenListingsAndCopy)
{
    AAttribute* order = manager_->GetAttribute(AAttributePath("tamsel printers model-a order"));
    // The expected order a, d, b, c is not alphabetical, so sorting the names here would hide what
    // is being tested.
    std::vector<AAttribute*> ordered;
    order->GetChildrenByOrder(ordered);
    std::vector<std::string> names;
    for (AAttribute* n : ordered)
        names.push_back(Text(n->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "d", "b", "c"}));
    // The caller owns the copied dictionary, so the unique_ptr must take it over at once.
    std::unique_ptr<trvutils::ADictionary> copy(
        manager_->GetAttribute(AAttributePath("tamsel printers model-a values"))->CopyToDictionary());
    EXPECT_TRUE(copy->ContainsKey(AQVString("Tray")));
    EXPECT_TRUE(copy->ContainsKey(AQVString("gamma")));
}

TEST(AttributeMgr, LoadsFolderFilesInSortedOrderWithIncludesFirst)
{
    ManagerPtr manager = Loaded("db", "Printers");
    EXPECT_EQ(LoadedFiles(*manager),
              (std::vector<std::string>{"Printers/a-model.xml", "Common/base.xml", "Common/media.xml",
                                        "Printers/b-model.xml"}));
    // ~backup.xml, .hidden.xml, upper.XML and notes.txt are not description files.
    EXPECT_EQ(manager->GetAttribute(AAttributePath(""))
                  ->GetRelativeChildNoThrow(AAttributePath("tamsel printers ignored"), true),
              nullptr);
}

TEST(AttributeMgr, SingleFileLoadReadsThatFileAndItsIncludes)
{
    ManagerPtr manager = Loaded("db", "Printers/b-model.xml");
    EXPECT_EQ(LoadedFiles(*manager),
              (std::vector<std::string>{"Printers/b-model.xml", "Common/base.xml", "Common/media.xml"}));
    // With b-model.xml loaded first its own values win the merge: shared-setting is from-b, where
    // the folder load gives from-a, and the name of base-model is Other instead of Base.
    AAttribute* root = manager->GetAttribute(AAttributePath(""));
    EXPECT_EQ(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-a"), true), nullptr);
    EXPECT_EQ(Text(root->GetChildStringVal(AAttributePath("tamsel shared-setting"))), "from-b");
    EXPECT_EQ(Text(root->GetChildStringVal(AAttributePath("tamsel base-model name"))), "Other");
    EXPECT_EQ(Text(root->GetChildStringVal(AAttributePath("tamsel printers model-b features name"))), "Other");
}

// A discovery load keeps the identity part of model-a but not its features, and follows no
// includes: only the two folder files are listed. The file of model-b is read as well, although no
// node for that model remains.
TEST(AttributeMgr, DiscoveryLoadAndPrintersRootFlag)
{
    ManagerPtr discovery = Loaded("db", "Printers", kLoadTypeDiscovery);
    AAttribute* root = discovery->GetAttribute(AAttributePath(""));
    EXPECT_NE(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-a identity usb-id"), true), nullptr);
    EXPECT_EQ(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-a features"), true), nullptr);
    EXPECT_EQ(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-b"), true), nullptr);
    EXPECT_EQ(LoadedFiles(*discovery), (std::vector<std::string>{"Printers/a-model.xml", "Printers/b-model.xml"}));

    // Same folder and same full load; the printers root flag alone differs, and with 0 model-a
    // drops out while model-b stays.
    ManagerPtr filterJob = Loaded("db", "Printers", kLoadTypeFull, 0);
    root = filterJob->GetAttribute(AAttributePath(""));
    EXPECT_EQ(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-a"), true), nullptr);  // "MacOS"
    EXPECT_NE(root->GetRelativeChildNoThrow(AAttributePath("tamsel printers model-b"), true), nullptr);
}

// Covers when a link is resolved again. Once resolved it keeps its target until a variable that
// already exists is set again.
TEST(AttributeMgr, VariablesRearmLinksWhenTheyChange)
{
    ManagerPtr manager = Loaded("db", "Printers");
    manager->SetVariable(AQVString("region"), AQVString("EU"));
    AAttributePath paper("tamsel printers model-a paper-default paper");
    EXPECT_EQ(Text(manager->GetAttribute(paper)->GetValueText(true)), "A4");
    // The link has already led to A4. Setting region a second time makes it resolve afresh, now to
    // Letter.
    manager->SetVariable(AQVString("region"), AQVString("US"));
    EXPECT_EQ(Text(manager->GetAttribute(paper)->GetValueText(true)), "Letter");
    AQVString value;
    EXPECT_TRUE(manager->GetVariable(AQVString("region"), value));
    EXPECT_EQ(Text(value), "US");
    // Variables are asked for by the name they were set under. The dollar signs belong to the link
    // text, so with them this name is unknown.
    EXPECT_FALSE(manager->GetVariable(AQVString("$region$"), value));

    // A first setting does not re-arm a link that was already resolved.
    ManagerPtr late = Loaded("db", "Printers");
    // Finding the node does not resolve the node's own link. That waits for GetValue(true), which
    // raises because printer-root is not set yet.
    AAttribute* node = late->GetAttribute(AAttributePath("tamsel printers model-a my-media"));
    EXPECT_EQ(RaisedMessage([&] { node->GetValue(true); }),
              "Bad link path (\"$printer-root$ media-choice\") found in XML data in AAttribute::ResolveLink");
    late->SetVariable(AQVString("printer-root"), AQVString("tamsel printers model-a"));
    // The failed link stays broken after the first setting, so the node acts unlinked and has no
    // value of its own to give.
    EXPECT_EQ(node->GetValue(true).GetType(), AAttribVal::kTypeNone);
    // The value is the same as before. Setting an existing variable is enough to re-arm the link,
    // and the next read reaches glossy.
    late->SetVariable(AQVString("printer-root"), AQVString("tamsel printers model-a"));
    EXPECT_EQ(Text(node->GetValue(true).GetString()), "glossy");

    // A new load forgets the variables.
    manager->Load(AQVString(TestData("db").c_str()), kLoadTypeFull,
                  *std::unique_ptr<AKorvathAttribLoadPolicy>(
                      AKorvathAttribLoadPolicy::Create(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1)),
                  AQVString("Printers"));
    // Loading again into the same manager starts over, so callers must set their variables after
    // each load.
    EXPECT_FALSE(manager->GetVariable(AQVString("region"), value));
}

// Expansion happens in place, and the result tells whether the text changed. The name must be
// complete and stand at the very start: "x/" in front of it, or the cut-off "$pm", leaves the text
// as it was.
TEST(AttributeMgr, ExpandPathReplacesOnlyALeadingName)
{
    ManagerPtr manager = Loaded("db", "Printers");
    manager->SetVariable(AQVString("$pm-res$"), AQVString("/Library/Res"));
    struct {
        char const* text;
        char const* expanded;
        bool replaced;
    } const cases[] = {
        {"$pm-res$/ICCProfiles", "/Library/Res/ICCProfiles", true},
        {"x/$pm-res$/ICCProfiles", "x/$pm-res$/ICCProfiles", false},
        {"$pm", "$pm", false},
    };
    for (auto const& c : cases) {
        AQVString text(c.text);
        EXPECT_EQ(manager->ExpandPath(text), c.replaced) << c.text;
        EXPECT_EQ(Text(text), c.expanded);
    }
}

// Gives each test an empty database folder of its own, filled with files written as text, so the
// tests cannot disturb each other.
class ScratchFolder : public testing::Test {
protected:
    // The folder exists from the start but holds no files; the first failure case needs exactly
    // that state.
    void SetUp() override { std::filesystem::create_directories(root_ / "Printers"); }
    void Write(std::string const& relative, std::string const& text)
    {
        std::filesystem::create_directories((root_ / relative).parent_path());
        // Writing a path again replaces its content, which the failure cases use to change a.xml
        // step by step. The stream is a temporary, so the file is closed, and its text written
        // out, before the next statement can load it.
        std::ofstream(root_ / relative) << text;
    }
    // Gives back the message of a failing load. Pass keep to look at the manager after the
    // failure; otherwise it is released here.
    std::string LoadFailure(char const* subFolder, ManagerPtr* keep = nullptr)
    {
        UseSystemVersion("10.6.8");
        ManagerPtr manager(AAttributeMgr::Create(), false);
        AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
        std::string message = RaisedMessage(
            [&] { manager->Load(AQVString(root_.c_str()), kLoadTypeFull, policy, AQVString(subFolder)); });
        if (keep)
            *keep = std::move(manager);
        return message;
    }
    // Must stay declared above root_, which is initialised from its path.
    testsupport::TempFolder folder_;
    std::filesystem::path root_{folder_.Path()};
};

// The cases build on each other: each load sees the files written so far, so their order must be
// kept.
TEST_F(ScratchFolder, LoadFailures)
{
    // An existing folder without description files and a folder that does not exist fail with
    // different messages.
    EXPECT_EQ(LoadFailure("Printers"), "Tree loading failed.");
    EXPECT_EQ(LoadFailure("Missing"), "Invalid content of directory.");
    Write("Printers/a.xml", "<tamsel><i File=\"Common/none.xml\"></i></tamsel>");
    EXPECT_EQ(LoadFailure("Printers"), "There is no file at this full path: " + (root_ / "Common/none.xml").string());
    // A path that leaves the database folder is refused, here in the argument and next in an
    // include. "Common/../../outside.xml" goes one level down and two up, so it ends one level
    // above the root.
    EXPECT_EQ(LoadFailure("../outside.xml"), "Path outside the database folder in AAttributeMgr::Load: ../outside.xml");
    Write("Printers/a.xml", "<tamsel><i File=\"Common/../../outside.xml\"></i></tamsel>");
    EXPECT_EQ(LoadFailure("Printers"),
              "Path outside the database folder in AAttributeMgr::Load: Common/../../outside.xml");
    // The broken tag is never closed. The second file is well formed, to show that one bad file
    // fails the whole load.
    Write("Printers/a.xml", "<tamsel><broken></tamsel>");
    Write("Printers/b.xml", "<tamsel></tamsel>");
    ManagerPtr failed;
    // Searching backwards from position 0 is a test for the start of the text. The rest of the
    // message comes from the parser and is not compared.
    EXPECT_EQ(LoadFailure("Printers", &failed).rfind("Parser failed with error ", 0), 0u);
    // After a failed load the manager is empty: it lists no files and has no root, so a lookup
    // raises instead of answering from part of a tree.
    EXPECT_EQ(failed->GetLoadedFileCount(), 0u);
    EXPECT_EQ(RaisedMessage([&] { failed->GetAttribute(AAttributePath("tamsel")); }),
              "fRoot attribute is NULL in AAttributeMgr::GetAttribute");

    // Written out because LoadFailure works on root_, and this case needs a database folder that
    // does not exist.
    ManagerPtr manager(AAttributeMgr::Create(), false);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    EXPECT_EQ(RaisedMessage([&] {
                  manager->Load(AQVString((root_ / "nope").c_str()), kLoadTypeFull, policy, AQVString("Printers"));
              }),
              "Bad Root Path in AAttributeMgr::Load");
}

TEST_F(ScratchFolder, SharedIncludesLoadOnceAndIncludeCyclesEnd)
{
    // Both files include shared.xml, which includes loop.xml, which includes shared.xml again.
    // Loading a.xml reads shared.xml and loop.xml; the way back finds shared.xml already loaded
    // and stops. When b.xml follows, its include needs no work.
    Write("Printers/b.xml", "<tamsel><i File=\"Common/shared.xml\"></i><b></b></tamsel>");
    Write("Printers/a.xml", "<tamsel><i File=\"Common/shared.xml\"></i><a></a></tamsel>");
    Write("Common/shared.xml", "<tamsel><s File=\"Common/loop.xml\"></s></tamsel>");
    Write("Common/loop.xml", "<tamsel><l File=\"Common/shared.xml\"></l></tamsel>");
    UseSystemVersion("10.6.8");
    ManagerPtr manager(AAttributeMgr::Create(), false);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    manager->Load(AQVString(root_.c_str()), kLoadTypeFull, policy, AQVString("Printers"));
    EXPECT_EQ(LoadedFiles(*manager),
              (std::vector<std::string>{"Printers/a.xml", "Common/shared.xml", "Common/loop.xml", "Printers/b.xml"}));
    EXPECT_NE(manager->GetAttribute(AAttributePath("tamsel b")), nullptr);
    // Both folder files have an i element. They merge into one, so there are five children and not
    // six.
    EXPECT_EQ(manager->GetAttribute(AAttributePath("tamsel"))->GetNumChildren(false), 5u);  // i, a, s, l, b
}

TEST_F(ScratchFolder, FolderFilesLoadInNameOrderSoTheMergeWinnerIsFixed)
{
    // Written out of order; the file system may list them in any order.
    char const* const names[] = {"m5", "m1", "m9", "m3", "m7", "m2", "m8", "m4", "m6"};
    for (char const* name : names)
        Write(std::string("Printers/") + name + ".xml",
              std::string("<tamsel><winner Type=\"STRING\">") + name + "</winner></tamsel>");
    UseSystemVersion("10.6.8");
    ManagerPtr manager(AAttributeMgr::Create(), false);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    manager->Load(AQVString(root_.c_str()), kLoadTypeFull, policy, AQVString("Printers"));
    // Load order goes by name, m1 to m9, whatever order the files were written in. The merge keeps
    // the value that arrived first, so the winner is m1, although m5 was written first.
    std::vector<std::string> expected;
    for (int i = 1; i <= 9; ++i)
        expected.push_back("Printers/m" + std::to_string(i) + ".xml");
    EXPECT_EQ(LoadedFiles(*manager), expected);
    EXPECT_EQ(Text(manager->GetAttribute(AAttributePath("tamsel winner"))->GetValueText(true)), "m1");
}

// A folder part in front is allowed and a digit may start the name, but the .xml ending must be
// lower case. A tilde rules a name out at the start as well as in the middle.
TEST(AttributeMgr, AcceptableFileNames)
{
    struct {
        char const* name;
        bool acceptable;
    } const cases[] = {
        {"a.xml", true},  {"Printers/b2.xml", true}, {"~c.xml", false},   {".d.xml", false},
        {"e.XML", false}, {"notes.txt", false},      {"Printers", false}, {"x~y.xml", false},
        {"9.xml", true},  {"dir.xml/_a.xml", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(AAttributeMgr::IsAcceptableFileName(AQVString(c.name)), c.acceptable) << c.name;
}

}  // namespace

namespace {

class BundleFolder : public ScratchFolder {
protected:
    // Bundles are made once per folder in a process, so every case has its own.
    trvutils::ABundle MakeBundle(std::string const& folder, std::string const& infoEntries)
    {
        // The property list has to be on disk before the bundle is opened below. The extra entries
        // go inside its dictionary and can rename the database folders.
        Write(folder + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.x</string>" +
                  infoEntries + "</dict></plist>\n");
        return trvutils::ABundle(trvutils::AUrl(AQVString((root_ / folder).c_str()), 1, 0));
    }
};

TEST_F(BundleFolder, CreatesTheManagerFromTheBundleDatabase)
{
    // Without entries the database is XMLData with a Printers folder in it; the second case
    // renames them to DB and Models. An empty sub folder means the printers folder, while the
    // third case names a single file relative to the database.
    struct {
        char const* info;
        char const* folder;
        char const* subFolder;
        char const* node;  // null: creation fails
    } const cases[] = {
        {"", "XMLData/Printers/a.xml", "", "tamsel a"},
        {"<key>XMLData</key><string>DB</string><key>Printers</key><string>Models</string>", "DB/Models/m.xml", "",
         "tamsel m"},
        {"", "XMLData/Printers/a.xml", "Printers/a.xml", "tamsel a"},
        {"", "XMLData/Other/a.xml", "", nullptr},  // no "Printers" folder
    };
    UseSystemVersion("10.6.8");
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    int index = 0;
    for (auto const& c : cases) {
        std::string bundleFolder = "X" + std::to_string(index++) + ".bundle";
        std::string file = bundleFolder + "/Contents/Resources/" + c.folder;
        // The file's base name becomes the element name: m.xml holds an element m, found as
        // "tamsel m". This shows which file was loaded.
        std::string name = std::filesystem::path(file).stem().string();
        Write(file, "<tamsel><" + name + "></" + name + "></tamsel>");
        trvutils::ABundle bundle = MakeBundle(bundleFolder, c.info);
        IAttributeMgr* manager =
            AttributeMgrHelper::CreateAttributeMgr(bundle, kLoadTypeFull, policy, AQVString(c.subFolder));
        // A bundle without a usable database gives null here; the helper does not let an error
        // through.
        if (c.node == nullptr) {
            EXPECT_EQ(manager, nullptr) << c.folder;
            continue;
        }
        ASSERT_NE(manager, nullptr) << c.folder;
        EXPECT_NE(manager->GetAttribute(AAttributePath(c.node)), nullptr);
        // The helper hands over a raw pointer that the caller owns, so it is released by hand.
        manager->Release();
    }
}

}  // namespace
