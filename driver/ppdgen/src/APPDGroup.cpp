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

class APPDGroup : public APPDTranslatedObject<IPPDGroup> {
public:
    APPDGroup(AQVString const& name, AQVString const& userText) : APPDTranslatedObject(userText), name_(name) {}
    APPDGroup(APPDGroup const& other) : APPDTranslatedObject(other), name_(other.name_)
    {
        if (!AddCopies(other.options_, [this](IPPDOption* option) { return AddOption(option, true); }) ||
            !AddCopies(other.subGroups_, [this](IPPDGroup* group) { return AddSubGroup(group, true); })) {
            ReleaseAll();
            throw std::bad_alloc();
        }
    }
    ~APPDGroup() override { ReleaseAll(); }

    IPPDGroup* Clone() override { return ASharedObject<APPDGroup>::Create(*this); }
    AQVString ToString() override;

    AQVString GetName() const override { return name_; }
    void SetName(AQVString const& name) override { name_ = name; }
    OptionList const& GetOptions() const override { return options_; }
    IPPDOption* AddOption(IPPDOption* option, bool copy) override;
    void RemoveOption(IPPDOption* option) override;
    void RemoveOption(AQVString const& keyword) override
    {
        if (IPPDOption* option = FindOption(keyword))
            RemoveOption(option);
    }
    IPPDOption* FindOption(AQVString const& keyword) const override
    {
        for (IPPDOption* option : options_) {
            if (option->GetKeyword() == keyword)
                return option;
        }
        return nullptr;
    }
    GroupList const& GetSubGroups() const override { return subGroups_; }
    IPPDGroup* AddSubGroup(IPPDGroup* group, bool copy) override;
    void RemoveSubGroup(IPPDGroup* group) override;
    void RemoveSubGroup(AQVString const& name) override
    {
        if (IPPDGroup* group = FindSubGroup(name))
            RemoveSubGroup(group);
    }
    IPPDGroup* FindSubGroup(AQVString const& name) const override
    {
        for (IPPDGroup* group : subGroups_) {
            if (group->GetName() == name)
                return group;
        }
        return nullptr;
    }
    bool IsSubGroup() const override { return subGroup_; }
    void SetSubGroup(bool subGroup) override { subGroup_ = subGroup; }
    IPPD* GetDocument() const override { return document_; }
    void SetDocument(IPPD* document) override
    {
        document_ = document;
        if (!subGroup_) {
            for (IPPDGroup* group : subGroups_)
                group->SetDocument(document);
        }
    }
    bool IsEqual(IPPDGroup const* other) const override;
    bool IsNotEqual(IPPDGroup const* other) const override { return !IsEqual(other); }

    IPPDLocalizer* GetLocalizer() override { return document_ ? document_->GetLocalizer() : nullptr; }

private:
    void ReleaseAll()
    {
        for (IPPDOption* option : options_) {
            option->SetGroup(nullptr);
            option->Release();
        }
        options_.clear();
        for (IPPDGroup* group : subGroups_) {
            group->SetDocument(nullptr);
            group->Release();
        }
        subGroups_.clear();
    }

    AQVString name_;
    OptionList options_;
    GroupList subGroups_;
    bool subGroup_ = false;
    IPPD* document_ = nullptr;
};

IPPDOption* APPDGroup::AddOption(IPPDOption* option, bool copy)
{
    IPPDOption* stored = AddReplacing(
        options_, option, copy, [this](IPPDOption* taken) { return FindOption(taken->GetKeyword()); },
        [this](IPPDOption* held) { RemoveOption(held); });
    if (stored != nullptr)
        stored->SetGroup(this);
    return stored;
}

void APPDGroup::RemoveOption(IPPDOption* option)
{
    RemoveHeld(options_, option, [](IPPDOption* removed) { removed->SetGroup(nullptr); });
}

IPPDGroup* APPDGroup::AddSubGroup(IPPDGroup* group, bool copy)
{
    IPPDGroup* stored = AddReplacing(
        subGroups_, group, copy, [this](IPPDGroup* taken) { return FindSubGroup(taken->GetName()); },
        [this](IPPDGroup* held) { RemoveSubGroup(held); });
    if (stored != nullptr) {
        stored->SetDocument(document_);
        stored->SetSubGroup(true);
    }
    return stored;
}

void APPDGroup::RemoveSubGroup(IPPDGroup* group)
{
    RemoveHeld(subGroups_, group, [](IPPDGroup* removed) { removed->SetDocument(nullptr); });
}

bool APPDGroup::IsEqual(IPPDGroup const* other) const
{
    if (other == nullptr || name_ != other->GetName() || userText_ != other->GetUserText() ||
        options_.size() != other->GetOptions().size() || subGroups_.size() != other->GetSubGroups().size())
        return false;
    OptionList const& theirOptions = other->GetOptions();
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
    if (options_.empty() && subGroups_.empty())
        return AQVString();
    AQVString base;
    StringList languages;
    GetDocumentLanguages(document_, base, languages);
    AQVString text;
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n";
    bool framed = name_ != AQVString("General");
    AQVString close;
    if (framed) {
        AQVString open = APPDStatement(AQVString(subGroup_ ? "OpenSubGroup" : "OpenGroup"), AQVString(), AQVString(),
                                       name_, kStringValue, GetTranslation(base))
                             .ToString();
        close = APPDStatement(AQVString(subGroup_ ? "CloseSubGroup" : "CloseGroup"), AQVString(), AQVString(), name_,
                              kStringValue, AQVString())
                    .ToString();
        if (open.IsEmpty() || close.IsEmpty())
            return AQVString();
        text.Append(open).Append("\n");
        if (!userText_.IsEmpty()) {
            APPDStatement line(AQVString(), name_, AQVString(), AQVString(), kInvocationValue, AQVString());
            for (AQVString const& language : languages) {
                line.SetMainKeyword(language + ".Translation");
                line.SetOptionTranslation(GetTranslation(language));
                AQVString localized = line.ToString();
                if (!localized.IsEmpty())
                    text.Append(localized).Append("\n");
            }
        }
        text.Append("\n");
    }
    for (IPPDGroup* group : subGroups_) {
        AQVString groupText = group->ToString();
        if (!groupText.IsEmpty())
            text.Append(groupText).Append("\n");
    }
    for (IPPDOption* option : options_) {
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
    IPPDGroup* group = ASharedObject<APPDGroup>::Create(name, userText);
    if (group == nullptr)
        return nullptr;
    bool ok = true;
    for (IPPDOption* option : options)
        ok = ok && (option == nullptr || group->AddOption(option, true) != nullptr);
    for (IPPDGroup* sub : subGroups)
        ok = ok && (sub == nullptr || group->AddSubGroup(sub, true) != nullptr);
    if (!ok) {
        group->Release();
        return nullptr;
    }
    IPPDCommentable* commentable = group->GetCommentable();
    commentable->SetComment(comment);
    commentable->Release();
    return group;
}

IPPDGroup* IPPDGroup::Create(ppd_group_s const* record)
{
    if (record == nullptr)
        return nullptr;
    try {
        IPPDGroup* group = Create(TextFromLibcups(record->name, record->name),
                                  TitleFromLibcups(record->text, record->name), OptionList(), GroupList(), AQVString());
        if (group == nullptr)
            return nullptr;
        bool ok = true;
        for (int k = 0; ok && k < record->num_options; ++k) {
            IPPDOption* option = IPPDOption::Create(&record->options[k]);
            ok = option != nullptr && group->AddOption(option, false) != nullptr;
            if (option != nullptr)
                option->Release();
        }
        for (int k = 0; ok && k < record->num_subgroups; ++k) {
            IPPDGroup* sub = Create(&record->subgroups[k]);
            ok = sub != nullptr && group->AddSubGroup(sub, false) != nullptr;
            if (sub != nullptr)
                sub->Release();
        }
        if (!ok) {
            group->Release();
            return nullptr;
        }
        return group;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
