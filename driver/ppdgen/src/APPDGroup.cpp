// A group of options and sub-groups.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "APPDObjectBases.h"
#include "PPDHeldList.h"
#include "PPDLibcupsText.h"

#include <cups/ppd.h>

#include <algorithm>
#include <new>

namespace PPDGeneration {

namespace {

// Serves as group and sub-group alike, with a flag telling them apart. Children are linked to
// their parent by the callbacks of the two keyed lists, so they must be added and removed through
// those lists; the options find the document through this group.
class APPDGroup : public APPDTranslatedObject<IPPDGroup> {
public:
    APPDGroup(AQVString const& name, AQVString const& userText) : APPDTranslatedObject(userText), name_(name) {}
    // Copies the children as well, so a clone shares no option or sub-group with its source. The
    // document and the sub-group flag keep their defaults: a cloned sub-group is an ordinary group
    // until AddSubGroup marks it.
    APPDGroup(APPDGroup const& other) : APPDTranslatedObject(other), name_(other.name_)
    {
        // A constructor cannot return a failure, so a child that could not be copied is reported
        // as an exception; otherwise the clone would silently lack options.
        if (!options_.AddCopies(other.options_) || !subGroups_.AddCopies(other.subGroups_))
            throw std::bad_alloc();
    }

    IPPDGroup* Clone() override { return ASharedObject<APPDGroup>::Create(*this); }
    AQVString ToString() override;

    AQVString GetName() const override { return name_; }
    void SetName(AQVString const& name) override { name_ = name; }
    OptionList const& GetOptions() const override { return options_.Items(); }
    IPPDOption* AddOption(IPPDOption* option, bool copy) override { return options_.Add(option, copy); }
    void RemoveOption(IPPDOption* option) override { options_.Remove(option); }
    void RemoveOption(AQVString const& keyword) override { options_.Remove(keyword); }
    IPPDOption* FindOption(AQVString const& keyword) const override { return options_.Find(keyword); }
    GroupList const& GetSubGroups() const override { return subGroups_.Items(); }
    IPPDGroup* AddSubGroup(IPPDGroup* group, bool copy) override { return subGroups_.Add(group, copy); }
    void RemoveSubGroup(IPPDGroup* group) override { subGroups_.Remove(group); }
    void RemoveSubGroup(AQVString const& name) override { subGroups_.Remove(name); }
    IPPDGroup* FindSubGroup(AQVString const& name) const override { return subGroups_.Find(name); }
    bool IsSubGroup() const override { return subGroup_; }
    void SetSubGroup(bool subGroup) override { subGroup_ = subGroup; }
    IPPD* GetDocument() const override { return document_; }
    void SetDocument(IPPD* document) override
    {
        document_ = document;
        // A top-level group hands the document on to its sub-groups, while a sub-group stops here.
        // Options need no call, as they keep no document pointer from this class, just the group.
        if (!subGroup_) {
            for (IPPDGroup* group : subGroups_)
                group->SetDocument(document);
        }
    }
    bool IsEqual(IPPDGroup const* other) const override;
    bool IsNotEqual(IPPDGroup const* other) const override { return !IsEqual(other); }

    IPPDLocalizer* GetLocalizer() override { return document_ ? document_->GetLocalizer() : nullptr; }

private:
    AQVString name_;
    bool subGroup_ = false;
    IPPD* document_ = nullptr;
    // The callback runs with held true when an option enters the list and false when it leaves, so
    // no removed option keeps pointing at this group. It captures this, which is why a copied
    // group has to fill its own lists and cannot take over those of its source.
    PPDKeyedList<IPPDOption> options_{
        &IPPDOption::GetKeyword, [this](IPPDOption* option, bool held) { option->SetGroup(held ? this : nullptr); }};
    // A sub-group shares its parent's document; without a parent it has none.
    PPDKeyedList<IPPDGroup> subGroups_{&IPPDGroup::GetName, [this](IPPDGroup* group, bool held) {
                                           // Uses the document known at the moment of adding. If
                                           // the parent gets its document later, SetDocument
                                           // passes it on.
                                           group->SetDocument(held ? document_ : nullptr);
                                           if (held)
                                               group->SetSubGroup(true);
                                       }};
};

bool APPDGroup::IsEqual(IPPDGroup const* other) const
{
    // Sizes are compared before the contents because the searches below go one way: without this,
    // a group with option A would equal one with A and B.
    if (other == nullptr || name_ != other->GetName() || userText_ != other->GetUserText() ||
        options_.size() != other->GetOptions().size() || subGroups_.size() != other->GetSubGroups().size())
        return false;
    OptionList const& theirOptions = other->GetOptions();
    // The position of an option is irrelevant, so A, B equals B, A. The work grows with the
    // product of both list lengths.
    for (IPPDOption* option : options_) {
        if (std::none_of(theirOptions.begin(), theirOptions.end(), [&](IPPDOption* o) { return option->IsEqual(o); }))
            return false;
    }
    GroupList const& theirGroups = other->GetSubGroups();
    for (IPPDGroup* group : subGroups_) {
        if (std::none_of(theirGroups.begin(), theirGroups.end(), [&](IPPDGroup* g) { return group->IsEqual(g); }))
            return false;
    }
    return true;
}

AQVString APPDGroup::ToString()
{
    // A group without children writes nothing, so no empty frame and no lone comment reach the
    // file.
    if (options_.empty() && subGroups_.empty())
        return AQVString();
    AQVString base;
    StringList languages;
    GetDocumentLanguages(document_, base, languages);
    AQVString text;
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n";
    // libcups gathers options that stand outside any group under the name General. This group is
    // therefore written without open and close lines, and its title and translations are left out
    // with them.
    bool framed = name_ != AQVString("General");
    AQVString close;
    if (framed) {
        // The name is the value of the statement, and the title in the base language goes in as
        // the last argument, which the close line leaves empty.
        AQVString open = APPDStatement(AQVString(subGroup_ ? "OpenSubGroup" : "OpenGroup"), AQVString(), AQVString(),
                                       name_, kStringValue, GetTranslation(base))
                             .ToString();
        // Built before any child is written, so that a name that cannot be written gives up the
        // group early and never leaves an open line without its partner.
        close = APPDStatement(AQVString(subGroup_ ? "CloseSubGroup" : "CloseGroup"), AQVString(), AQVString(), name_,
                              kStringValue, AQVString())
                    .ToString();
        if (open.IsEmpty() || close.IsEmpty())
            return AQVString();
        text.Append(open).Append("\n");
        if (!userText_.IsEmpty()) {
            // The group name sits in the value of the open line, so its translations need a
            // keyword of their own: Translation, with the name as the spec.
            for (AQVString const& localized : LocalizedLines(*this, languages, AQVString("Translation"), name_))
                text.Append(localized).Append("\n");
        }
        text.Append("\n");
    }
    // Sub-groups come before the options. A framed sub-group already ends in a line break, so the
    // one added here leaves a blank line after it.
    for (IPPDGroup* group : subGroups_) {
        AQVString groupText = group->ToString();
        if (!groupText.IsEmpty())
            text.Append(groupText).Append("\n");
    }
    for (IPPDOption* option : options_) {
        // An option that yields no text is passed over without leaving a blank line.
        AQVString optionText = option->ToString();
        if (!optionText.IsEmpty())
            text.Append(optionText).Append("\n");
    }
    if (framed)
        text.Append(close).Append("\n");
    return text;
}

}  // namespace

IPPDGroup* IPPDGroup::Create(AQVString const& name, AQVString const& userText, OptionList const& options,
                             GroupList const& subGroups, AQVString const& comment)
{
    // The caller keeps its own lists, so the group takes copies. The options go first, and the
    // sub-groups are not tried once an option has failed.
    IPPDGroup* group = Filled(ASharedObject<APPDGroup>::Create(name, userText), [&](IPPDGroup* made) {
        return AddCopies(options, [made](IPPDOption* option) { return made->AddOption(option, true); }) &&
            AddCopies(subGroups, [made](IPPDGroup* sub) { return made->AddSubGroup(sub, true); });
    });
    return WithComment(group, comment);
}

IPPDGroup* IPPDGroup::Create(ppd_group_s const* record)
{
    if (record == nullptr)
        return nullptr;
    try {
        // Makes the group with empty lists first; the children are then created from the record
        // and added one by one.
        IPPDGroup* group = Create(TextFromLibcups(record->name, record->name),
                                  TitleFromLibcups(record->text, record->name), OptionList(), GroupList(), AQVString());
        // The children are made for this group alone, so they are added without a further copy,
        // unlike in the factory above.
        return Filled(group, [record](IPPDGroup* made) {
            return AddFromLibcups<IPPDOption>(record->options, record->num_options,
                                              [made](IPPDOption* option) { return made->AddOption(option, false); }) &&
                AddFromLibcups<IPPDGroup>(record->subgroups, record->num_subgroups,
                                          [made](IPPDGroup* sub) { return made->AddSubGroup(sub, false); });
        });
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
