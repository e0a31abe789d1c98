// The document's contents and the operations on them.
#include "APPD.h"

#include <ppdgen/IPPDLocalizer.h>

#include <trvutils/ASharedObject.h>

#include "PPDHeldList.h"

#include <algorithm>
#include <iterator>

namespace PPDGeneration {

namespace {

// A function-local static lets FindGroup bind a reference to the name without building a string on
// every call.
AQVString const& General()
{
    static AQVString const name("General");
    return name;
}

// Removes the element that is object itself, else the first one equal to it.
template <class T>
void RemoveHeld(std::vector<T*>& list, T* object)
{
    // The callback clears the parent pointer, because a removed object lives on when somebody else
    // still holds a reference to it.
    PPDGeneration::RemoveHeld(list, object, [](T* removed) { removed->SetDocument(nullptr); });
}

template <class T>
void ReleaseAll(std::vector<T*>& list)
{
    for (T* object : list) {
        // The parent pointer is cleared before the release: the release may destroy the object,
        // and one that survives must not point to a document that is gone.
        object->SetDocument(nullptr);
        object->Release();
    }
    list.clear();
}

}  // namespace

APPD::~APPD()
{
    for (auto& entry : attributes_)
        ReleaseAll(entry.second);
    attributes_.clear();
    ReleaseAll(constraints_);
    ReleaseAll(paperSizes_);
    ReleaseAll(groups_);
    if (localizer_ != nullptr)
        localizer_->Release();
}

// Copies the contents through the Add methods with clone set, so the new document owns separate
// objects that name it as their parent. After the first failure `ok` stops further additions, and
// the partly filled copy is released as a whole.
IPPD* APPD::Clone()
{
    IPPD* copy = IPPD::Create();
    if (copy == nullptr)
        return nullptr;
    // The cast relies on IPPD::Create making an APPD.
    auto* document = static_cast<APPD*>(copy);
    bool ok = true;
    document->SetComment(GetComment());
    for (auto const& entry : attributes_) {
        for (IPPDAttribute* attribute : entry.second)
            ok = ok && document->AddAttribute(attribute, true) != nullptr;
    }
    // AddAttribute has just recorded the keywords in the iteration order of attributes_;
    // overwriting that list restores the order in which they first arrived in the source.
    document->keywordOrder_ = keywordOrder_;
    for (IPPDConstraint* constraint : constraints_)
        ok = ok && document->AddConstraint(constraint, true) != nullptr;
    for (IPPDPaperSize* size : paperSizes_)
        ok = ok && document->AddPaperSize(size, true) != nullptr;
    for (IPPDGroup* group : groups_)
        ok = ok && document->AddGroup(group, true) != nullptr;
    // The localizer is shared between both documents, not copied; SetLocalizer takes a reference
    // for the copy.
    document->SetLocalizer(localizer_);
    if (!ok) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

IPPDCommentable* APPD::GetCommentable()
{
    static_cast<IPPDObject*>(this)->Retain();
    return this;
}

// Attributes are never replaced or merged here: two "cupsFilter" attributes give a list of two
// under one key, and a single entry in keywordOrder_.
IPPDAttribute* APPD::AddAttribute(IPPDAttribute* attribute, bool clone)
{
    IPPDAttribute* stored = TakeReference(attribute, clone);
    if (stored == nullptr)
        return nullptr;
    AQVString name = stored->GetName();
    attributes_[name].push_back(stored);
    if (std::find(keywordOrder_.begin(), keywordOrder_.end(), name) == keywordOrder_.end())
        keywordOrder_.push_back(name);
    stored->SetDocument(this);
    return stored;
}

IPPDAttribute* APPD::AddAttribute(AQVString const& name, AQVString const& value, AQVString const& spec,
                                  AQVString const& userText, std::int32_t valueKind, AQVString const& comment)
{
    IPPDAttribute* attribute = IPPDAttribute::Create(name, spec, userText, value, valueKind, comment);
    if (attribute == nullptr)
        return nullptr;
    IPPDAttribute* stored = AddAttribute(attribute, false);
    // Drops the reference from Create. The document holds its own, so `stored` stays valid; if
    // adding failed, this frees the attribute.
    attribute->Release();
    return stored;
}

// The result follows the order of arrival. A null spec matches every attribute of the keyword,
// while a pointer to an empty string matches only those with an empty spec.
void APPD::GetAttributes(AQVString const& name, AQVString const* spec, AttributeList& attributes)
{
    attributes.clear();
    auto found = attributes_.find(name);
    if (found == attributes_.end())
        return;
    for (IPPDAttribute* attribute : found->second) {
        if (spec == nullptr || attribute->GetSpec() == *spec)
            attributes.push_back(attribute);
    }
}

// The first attribute to arrive wins. An empty answer can mean either a missing attribute or one
// whose value is empty.
AQVString APPD::GetAttributeValue(AQVString const& name, AQVString const* spec)
{
    AttributeList list;
    GetAttributes(name, spec, list);
    return list.empty() ? AQVString() : list.front()->GetValue();
}

void APPD::RemoveAttributes(AQVString const& name, AQVString const* spec)
{
    auto found = attributes_.find(name);
    if (found == attributes_.end())
        return;
    AttributeList& list = found->second;
    for (auto it = list.begin(); it != list.end();) {
        if (spec == nullptr || (*it)->GetSpec() == *spec) {
            (*it)->SetDocument(nullptr);
            (*it)->Release();
            // erase gives the next valid position, so the iterator advances only in the other
            // branch.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    // Only the emptied list goes. The keyword stays in keywordOrder_, so if it is added again it
    // takes its old place instead of the last one.
    if (list.empty())
        attributes_.erase(found);
}

IPPDConstraint* APPD::AddConstraint(IPPDConstraint* constraint, bool clone)
{
    if (constraint == nullptr)
        return nullptr;
    // Equality ignores direction, so a pair A, B is found again when given as B, A. In that case
    // the argument is not taken, even with clone false, and the caller still has just its own
    // reference.
    for (IPPDConstraint* held : constraints_) {
        if (held->IsEqual(constraint))
            return held;
    }
    IPPDConstraint* stored = TakeReference(constraint, clone);
    if (stored == nullptr)
        return nullptr;
    constraints_.push_back(stored);
    stored->SetDocument(this);
    return stored;
}

void APPD::RemoveConstraint(IPPDConstraint* constraint)
{
    RemoveHeld(constraints_, constraint);
}

// Drops the constraints that name the option on either side, whatever their choices.
void APPD::RemoveConstraints(AQVString const& option)
{
    for (auto it = constraints_.begin(); it != constraints_.end();) {
        if ((*it)->GetOption1() == option || (*it)->GetOption2() == option) {
            (*it)->SetDocument(nullptr);
            (*it)->Release();
            it = constraints_.erase(it);
        } else {
            ++it;
        }
    }
}

// Option and choice must match on the same side. For a constraint between Duplex/None and
// MediaType/Film, asking for Duplex with Film finds nothing. An empty choice finds only sides
// stored without a choice, not every choice of the option.
void APPD::FindConstraints(AQVString const& option, AQVString const& choice, ConstraintList& found)
{
    found.clear();
    for (IPPDConstraint* held : constraints_) {
        if ((held->GetOption1() == option && held->GetChoice1() == choice) ||
            (held->GetOption2() == option && held->GetChoice2() == choice))
            found.push_back(held);
    }
}

IPPDPaperSize* APPD::AddPaperSize(IPPDPaperSize* size, bool clone)
{
    if (size == nullptr)
        return nullptr;
    // The first function looks up a held size of the same name and the second removes it, which
    // also clears its document pointer. The new size gets its own pointer afterwards.
    IPPDPaperSize* stored = AddReplacing(
        paperSizes_, size, clone, [this](IPPDPaperSize* taken) { return FindPaperSize(taken->GetName()); },
        [this](IPPDPaperSize* held) { RemoveHeld(paperSizes_, held); });
    if (stored != nullptr)
        stored->SetDocument(this);
    return stored;
}

void APPD::RemovePaperSize(IPPDPaperSize* size)
{
    RemoveHeld(paperSizes_, size);
}

// An unknown name changes nothing.
void APPD::RemovePaperSize(AQVString const& name)
{
    if (IPPDPaperSize* held = FindPaperSize(name))
        RemoveHeld(paperSizes_, held);
}

IPPDPaperSize* APPD::FindPaperSize(AQVString const& name) const
{
    for (IPPDPaperSize* size : paperSizes_) {
        if (size->GetName() == name)
            return size;
    }
    return nullptr;
}

IPPDGroup* APPD::AddGroup(IPPDGroup* group, bool clone)
{
    if (group == nullptr)
        return nullptr;
    IPPDGroup* stored = AddReplacing(
        groups_, group, clone, [this](IPPDGroup* taken) { return FindGroup(taken->GetName()); },
        [this](IPPDGroup* held) { RemoveHeld(groups_, held); });
    if (stored != nullptr)
        stored->SetDocument(this);
    return stored;
}

void APPD::RemoveGroup(IPPDGroup* group)
{
    RemoveHeld(groups_, group);
}

void APPD::RemoveGroup(AQVString const& name)
{
    if (IPPDGroup* held = FindGroup(name))
        RemoveHeld(groups_, held);
}

IPPDGroup* APPD::FindGroup(AQVString const& name) const
{
    // Groups are compared by their stored name, so an empty argument has to be turned into
    // "General" first. RemoveGroup by name gets the same rule through this method.
    AQVString const& wanted = name.IsEmpty() ? General() : name;
    for (IPPDGroup* group : groups_) {
        if (group->GetName() == wanted)
            return group;
    }
    return nullptr;
}

// Groups are asked in list order, so the first one wins if two hold the same keyword.
IPPDOption* APPD::FindOption(AQVString const& keyword) const
{
    for (IPPDGroup* group : groups_) {
        if (IPPDOption* option = group->FindOption(keyword))
            return option;
    }
    return nullptr;
}

void APPD::SetLocalizer(IPPDLocalizer* localizer)
{
    // The new localizer is retained before the old one is released. If both are the same object
    // with a count of 1, the count goes to 2 and back to 1; the other order would destroy it in
    // between. Null just drops the current one.
    if (localizer != nullptr)
        localizer->Retain();
    if (localizer_ != nullptr)
        localizer_->Release();
    localizer_ = localizer;
}

AQVString APPD::GetLanguageVersion()
{
    return GetAttributeValue(AQVString("LanguageVersion"), nullptr);
}

void APPD::GetLanguages(StringList& languages)
{
    languages.clear();
    StringList named;
    GetAttributeValue(AQVString("cupsLanguages"), nullptr).ParseDelimitedString(CFSTR(" "), named);
    // For "en de English" the result is "en" and "de". Empty pieces are no language codes either,
    // so a missing attribute gives an empty list.
    std::copy_if(named.begin(), named.end(), std::back_inserter(languages), IsPPDLanguageCode);
}

bool APPD::IsEqual(IPPD const* other) const
{
    if (other == nullptr)
        return false;
    // GetAttributes is not const although it changes nothing in the document, hence the cast.
    auto* them = const_cast<IPPD*>(other);
    // The counts are compared first because the searches below run in one direction only: one
    // constraint here could be found among two there.
    if (constraints_.size() != other->GetConstraints().size() || paperSizes_.size() != other->GetPaperSizes().size() ||
        groups_.size() != other->GetGroups().size())
        return false;
    for (auto const& [name, mine] : attributes_) {
        AttributeList theirs;
        them->GetAttributes(name, nullptr, theirs);
        if (theirs.size() != mine.size())
            return false;
        // Order does not matter within a keyword; an equal attribute anywhere in the other list is
        // enough.
        for (IPPDAttribute* attribute : mine) {
            if (std::none_of(theirs.begin(), theirs.end(), [&](IPPDAttribute* a) { return attribute->IsEqual(a); }))
                return false;
        }
    }
    // One generic search serves constraints, paper sizes and groups, each compared by its own
    // IsEqual regardless of position.
    auto allFound = [](auto const& mine, auto const& theirs) {
        for (auto* object : mine) {
            if (std::none_of(theirs.begin(), theirs.end(), [&](auto* o) { return object->IsEqual(o); }))
                return false;
        }
        return true;
    };
    return allFound(constraints_, other->GetConstraints()) && allFound(paperSizes_, other->GetPaperSizes()) &&
        allFound(groups_, other->GetGroups());
}

// Clone casts the result to APPD, so the class made here must stay that one or derive from it.
IPPD* IPPD::Create()
{
    return ASharedObject<APPD>::Create();
}

}  // namespace PPDGeneration
