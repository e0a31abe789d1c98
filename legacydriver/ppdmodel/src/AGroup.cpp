/*
 * Collects UI blocks, constraints and keyword recorders in three lists and remembers, in a
 * separate vector of pointers, the order in which they were added. Write follows that vector,
 * while Validate goes list by list. Since the pointers lead into the group's own lists, each Add
 * call puts the member into its list first and records its address second, and a copy has to
 * rebuild the vector.
 */
#include <ppdmodel/AGroup.h>

#include "PPDSyntax.h"

#include <unordered_map>
#include <utility>

namespace PPD {

AGroup::AGroup(AStringValue const& name) : fName(name) {}

AGroup::AGroup(AGroup const& other)
    : fName(other.fName), fUIs(other.fUIs), fConstraints(other.fConstraints), fRecorders(other.fRecorders)
{
    // The copy's write order names the copy's own members, at the same places.
    std::unordered_map<IWritable const*, IWritable const*> copies;
    // Walks both lists in step, which works because a copied list has the same length and sequence
    // as its source.
    auto pair = [&copies](auto const& from, auto const& to) {
        auto target = to.begin();
        for (auto const& member : from)
            copies.emplace(&member, &*target++);
    };
    pair(other.fUIs, fUIs);
    pair(other.fConstraints, fConstraints);
    pair(other.fRecorders, fRecorders);
    fOrder.reserve(other.fOrder.size());
    for (IWritable const* member : other.fOrder)
        fOrder.push_back(copies.at(member));
}

AGroup& AGroup::operator=(AGroup const& other)
{
    if (this != &other) {
        // The copying is done before this group changes, so an exception during it leaves the
        // group as it was.
        AGroup copy(other);
        Swap(copy);
    }
    return *this;
}

AGroup::~AGroup()
{
    // The write order first: it points into the lists.
    fOrder.clear();
    fRecorders.clear();
    fConstraints.clear();
    fUIs.clear();
}

void AGroup::Swap(AGroup& other) noexcept
{
    // Swapping lists keeps their elements where they are, so both write
    // orders stay valid.
    std::swap(fName, other.fName);
    fUIs.swap(other.fUIs);
    fConstraints.swap(other.fConstraints);
    fRecorders.swap(other.fRecorders);
    fOrder.swap(other.fOrder);
}

AUI* AGroup::AddUI(AWord const& word, AUI::Kind kind)
{
    fUIs.emplace_back(word, kind);
    AUI* added = &fUIs.back();
    fOrder.push_back(added);
    return added;
}

void AGroup::AddConstraint(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1,
                           AQVString const& option2, bool nonUI)
{
    fConstraints.emplace_back(keyword1, keyword2, option1, option2, nonUI);
    fOrder.push_back(&fConstraints.back());
}

AKeyWordRecorder* AGroup::AddKeyWordRecorder(AQVString const& keyword)
{
    fRecorders.emplace_back(keyword);
    AKeyWordRecorder* added = &fRecorders.back();
    fOrder.push_back(added);
    return added;
}

namespace {

template <typename List>
bool ValidateAll(List const& members, IStatusReporter& reporter)
{
    bool valid = true;
    // Validate stands left of && so that it still runs for later members after one has failed; an
    // empty list passes.
    for (auto const& member : members)
        valid = member.Validate(reporter) && valid;
    return valid;
}

}  // namespace

bool AGroup::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, AQVString("Group: ") + fName.GetValue());
    bool const members =
        ValidateAll(fConstraints, reporter) && ValidateAll(fRecorders, reporter) && ValidateAll(fUIs, reporter);
    // Evaluated apart from the final && so that the name is checked even when a member failed.
    bool const name = fName.Validate(reporter);
    return members && name;
}

std::ostream& AGroup::Write(std::ostream& out, AQVString const& linePrefix) const
{
    EndLine(out);
    // The name brings its own ": " and translation, while the closing line takes the bare value:
    // value G with translation T gives "*OpenGroup: G/T" and "*CloseGroup: G".
    out << linePrefix << "*OpenGroup" << fName;
    EndLine(out);
    for (IWritable const* member : fOrder)
        member->Write(out, linePrefix);
    out << linePrefix << "*CloseGroup: " << fName.GetValue();
    return EndLine(out);
}

}  // namespace PPD
