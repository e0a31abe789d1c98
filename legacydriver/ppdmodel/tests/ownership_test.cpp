// Clones and deep copies: every container owns what it holds, so that the
// objects it was filled from, and the copies made of it, can go in any order.
// Run under AddressSanitizer, a shared or dangling member is a failure.
#include "ReporterCapture.h"

#include <ppdmodel/PPDValueBuilders.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <typeinfo>

namespace {

using namespace PPD;
using ppdmodeltest::Written;

AWord Choice(char const* name)
{
    return AWord(name, AQVString());
}

// Compares the held values by address to show that neither recorder keeps the caller's object or
// shares one with the other. Then it destroys the value and the first recorder and writes the
// second, which would read freed memory if something were shared.
TEST(Ownership, AValueAddedToTwoRecordersIsClonedForEachAndOutlivesBoth)
{
    auto value = std::make_unique<AInvocationValue>("<</Duplex true>>setpagedevice");
    auto first = std::make_unique<AKeyWordRecorder>("Duplex");
    AKeyWordRecorder second("Duplex");
    first->AddMainWord(*value, Choice("On"));
    second.AddMainWord(*value, Choice("On"));
    EXPECT_NE(first->GetMainWords()[0].GetValue(), value.get());
    EXPECT_NE(first->GetMainWords()[0].GetValue(), second.GetMainWords()[0].GetValue());

    value.reset();
    first.reset();
    EXPECT_EQ(Written(second), "*Duplex On: \"<</Duplex true>>setpagedevice\"\n");

    // And the other way round: the value outlives both recorders.
    AQuotedValue const kept("kept");
    {
        AKeyWordRecorder one("A");
        AKeyWordRecorder two("B");
        one.AddMainWord(kept, Choice("x"));
        two.AddParamWord(kept, Choice("y"));
    }
    // Both recorders are gone by now. A value written by itself has no keyword in front, so the
    // text starts with the colon.
    EXPECT_EQ(Written(kept), ": \"kept\"");
}

// A clone has the class of the base, not of the builder: paper and helper values become
// AInvocationValue, the page size parameter AStringValue. What counts is that the clone writes,
// validates and reports the same, so the builders must leave nothing in themselves that their base
// does not carry.
TEST(Ownership, ClonesOfBuiltValuesBehaveAsTheirBases)
{
    APaperValue const paper(false, PMRect{0, 0, 792, 612}, true, 1.05);
    AInvocationHelper const helper(AQVString("MediaType"), AQVString("a\"b"));
    ACustomPageSizeValue const parameter(1L, 36.0, 612.0);
    // The fourth row binds a temporary to the reference. Brace initialization of the aggregate
    // extends its life to that of the array, so it is still there in the loop.
    struct Row {
        ABaseValue const& original;
        std::type_info const& cloneType;
    } const rows[] = {
        {paper, typeid(AInvocationValue)},
        {helper, typeid(AInvocationValue)},
        {parameter, typeid(AStringValue)},
        {APaperValue(true, PMRect{}, false, 0), typeid(AInvocationValue)},
    };
    for (Row const& row : rows) {
        std::unique_ptr<ABaseValue> clone = row.original.Clone();
        // Through this reference typeid gives the class of the object itself, not the declared
        // ABaseValue.
        ABaseValue const& cloned = *clone;
        EXPECT_EQ(typeid(cloned), row.cloneType);
        EXPECT_EQ(Written(*clone), Written(row.original));
        EXPECT_EQ(clone->IsEmpty(), row.original.IsEmpty());
        // Each side gets its own reporter, so the messages can be compared as well as the results.
        // The rows may validate or fail; original and clone only have to agree.
        AStatusReporter fromOriginal;
        AStatusReporter fromClone;
        EXPECT_EQ(clone->Validate(fromClone), row.original.Validate(fromOriginal));
        EXPECT_EQ(ppdmodeltest::ErrorLines(fromClone), ppdmodeltest::ErrorLines(fromOriginal));
    }
}

AUI FilledBlock()
{
    AUI block(AWord("MediaType", AQVString("Media Type")), AUI::kAutomatic);
    block.AddDefaultChoice(AInvocationHelper(AQVString("MediaType"), AQVString("Plain")), Choice("Plain"), true);
    block.AddDefaultChoice(AInvocationHelper(AQVString("MediaType"), AQVString("Disc")), Choice("Disc"), false);
    return block;
}

// Holds one member of each sort, a recorder, a block and a constraint, so that a copy which drops
// or reorders one shows in the text. The block pointer is used after the constraint was added but
// not after the return.
AGroup FilledGroup()
{
    AGroup group(AStringValue("TRVPaper", "Paper"));
    group.AddKeyWordRecorder(AQVString("cupsFilter"))
        ->AddMainWord(AQuotedValue("application/vnd.cups-raster 0 x"), AWord(AQVString(), AQVString()));
    AUI* block = group.AddUI(AWord("MediaType", AQVString()), AUI::kPickOne);
    group.AddConstraint(AQVString("MediaType"), AQVString("PageSize"), AQVString("Disc"), AQVString("A4"), false);
    block->AddDefaultChoice(AInvocationHelper(AQVString("MediaType"), AQVString("Plain")), Choice("Plain"), true);
    return group;
}

// The pattern is the same for each class: keep the text of the source, copy it, change or destroy
// the source, and compare the text of the copy with the one kept.
TEST(Ownership, CopiesOfRecordersBlocksAndGroupsAreDeep)
{
    auto recorder = std::make_unique<AKeyWordRecorder>("CustomPageSize");
    recorder->AddParamWord(ACustomPageSizeValue(1L, 36.0, 612.0), Choice("Width"));
    std::string const recorderText = Written(*recorder);
    AKeyWordRecorder const recorderCopy(*recorder);
    AKeyWordRecorder recorderAssigned("other");
    recorderAssigned = *recorder;
    // Assigns the recorder to itself by way of a reference. An assignment that cleared its own
    // members before copying would leave it empty, and the comparison below would fail.
    AKeyWordRecorder& self = recorderAssigned;
    recorderAssigned = self;
    recorder.reset();
    EXPECT_EQ(Written(recorderCopy), recorderText);
    EXPECT_EQ(Written(recorderAssigned), recorderText);

    auto block = std::make_unique<AUI>(FilledBlock());
    std::string const blockText = Written(*block);
    AUI const blockCopy(*block);
    // Changes the source after the copy. The next check proves that the change reaches the written
    // text, without which the unchanged copy would prove little.
    block->AddDefaultChoice(AQuotedValue("late"), Choice("Late"), false);
    EXPECT_NE(Written(*block), blockText);
    block.reset();
    EXPECT_EQ(Written(blockCopy), blockText);

    auto group = std::make_unique<AGroup>(FilledGroup());
    std::string const groupText = Written(*group);
    AGroup const groupCopy(*group);
    // The target already has a name of its own that the assignment must replace. It is an optional
    // so that it can be destroyed before the group moved out of it is written.
    std::optional<AGroup> groupAssigned(std::in_place, AStringValue("x", ""));
    *groupAssigned = *group;
    group->AddUI(AWord("Late", AQVString()), AUI::kBoolean);
    EXPECT_NE(Written(*group), groupText);
    group.reset();
    EXPECT_EQ(Written(groupCopy), groupText);
    EXPECT_EQ(Written(*groupAssigned), groupText);

    // A moved group keeps writing its members in order.
    AGroup moved(std::move(*groupAssigned));
    // Destroys the source of the move. The moved group must not refer to anything inside it.
    groupAssigned.reset();
    EXPECT_EQ(Written(moved), groupText);
}

// Callers keep the pointers returned by the group and fill the objects later. Storage that moved
// its elements while growing would leave first and bare dangling, and 1000 rounds of adding all
// three sorts of member give it ample occasion.
TEST(Ownership, PointersFromAddUIStayValidAcrossManyLaterAdditions)
{
    AGroup group(AStringValue("Many", ""));
    AUI* first = group.AddUI(AWord("First", AQVString()), AUI::kPickOne);
    AKeyWordRecorder* bare = group.AddKeyWordRecorder(AQVString("Bare"));
    std::vector<AUI*> blocks;
    for (int i = 0; i < 1000; ++i) {
        std::string const name = "Option" + std::to_string(i);
        blocks.push_back(group.AddUI(AWord(name.c_str(), AQVString()), AUI::kAutomatic));
        group.AddConstraint(AQVString("First"), AQVString(name.c_str()), AQVString(), AQVString(), false);
        group.AddKeyWordRecorder(AQVString(name.c_str()));
    }
    // Writes through the oldest pointers, and through the newest block, only after all the
    // additions.
    first->AddDefaultChoice(AQuotedValue("one"), Choice("One"), true);
    bare->AddMainWord(AQuotedValue("bare"), AWord(AQVString(), AQVString()));
    blocks.back()->AddDefaultChoice(AQuotedValue("last"), Choice("Last"), false);

    // The texts show that the late choices arrived in the group's own objects and not in stray
    // copies. Option999 is the last block, since the names count from 0.
    std::string const text = Written(group);
    EXPECT_NE(text.find("*DefaultFirst: One\n*First One: \"one\"\n"), std::string::npos);
    EXPECT_NE(text.find("*Bare: \"bare\"\n"), std::string::npos);
    EXPECT_NE(text.find("*Option999 Last: \"last\"\n*CloseUI: *Option999\n"), std::string::npos);
    EXPECT_EQ(&group.GetUIs().front(), first);
    // The block First and the 1000 of the loop.
    EXPECT_EQ(group.GetUIs().size(), 1001u);
}

// The block marks its word with kind 2, but in a copy: the caller's word stays at 0 and can be
// used again. The second half checks the same for a plain copy of a word.
TEST(Ownership, TheWordGivenToABlockKeepsItsKind)
{
    AWord const word("PageSize", AQVString("Media Size"));
    AGroup group(AStringValue("G", ""));
    AUI const* block = group.AddUI(word, AUI::kPickOne);
    EXPECT_EQ(word.GetKind(), 0u);
    EXPECT_EQ(block->GetWord().GetKind(), 2u);

    AWord copy(word);
    copy.SetKind(2);
    EXPECT_EQ(word.GetKind(), 0u);
}

}  // namespace
