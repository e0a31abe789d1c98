// Reading a document from a PPD opened by libcups, and normalising it back
// into the shape the generators produce.
#include "APPD.h"

#include <ppdgen/IPPDLocalizer.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "PPDLibcupsText.h"
#include "PPDReport.h"

#include <cups/ppd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace PPDGeneration {

namespace {

char const* const kBanner = "=================================\n"
                            "Adobe Systems PostScript(R) Printer Description File\n"
                            "PPD Version for Apple Macintosh\n"
                            "=================================";

// Adds a new object (dropping the creator's reference); false when it is null.
template <class T, class Add>
bool AddNew(T* object, Add add)
{
    if (object == nullptr)
        return false;
    add(object);
    object->Release();
    return true;
}

bool IsSubGroupFrame(ppd_attr_t const* attribute)
{
    return std::strcmp(attribute->name, "OpenSubGroup") == 0 || std::strcmp(attribute->name, "CloseSubGroup") == 0;
}

}  // namespace

bool APPD::Read(ppd_file_s* ppd)
{
    // Every cupsFilter line is in the attribute list; the filter list would
    // double them (and is made from cupsFilter2 lines when there are any).
    for (int k = 0; k < ppd->num_attrs; ++k) {
        if (IsSubGroupFrame(ppd->attrs[k]))
            continue;
        if (!AddNew(IPPDAttribute::Create(ppd->attrs[k]), [&](IPPDAttribute* a) { AddAttribute(a, false); }))
            return false;
    }
    for (int k = 0; k < ppd->num_consts; ++k) {
        if (!AddNew(IPPDConstraint::Create(&ppd->consts[k]), [&](IPPDConstraint* c) { AddConstraint(c, false); }))
            return false;
    }
    for (int k = 0; k < ppd->num_sizes; ++k) {
        if (!AddNew(IPPDPaperSize::Create(&ppd->sizes[k]), [&](IPPDPaperSize* s) { AddPaperSize(s, false); }))
            return false;
    }
    for (int k = 0; k < ppd->num_groups; ++k) {
        if (!AddNew(IPPDGroup::Create(&ppd->groups[k]), [&](IPPDGroup* g) { AddGroup(g, false); }))
            return false;
    }
    RebuildSubGroups(ppd);
    DropUnwritableParts();
    // libcups makes the group "General" only for a file with options outside
    // groups, and the paper dimensions follow that group: a document read
    // always has it (empty it writes nothing), at the front where libcups
    // puts it, so its paper sizes survive a file whose PageSize stands in
    // another group.
    if (FindGroup(AQVString("General")) == nullptr) {
        IPPDGroup* general =
            IPPDGroup::Create(AQVString("General"), AQVString("General"), OptionList(), GroupList(), AQVString());
        if (general == nullptr || AddGroup(general, false) == nullptr) {
            if (general != nullptr)
                general->Release();
            return false;
        }
        general->Release();
        std::rotate(groups_.begin(), groups_.end() - 1, groups_.end());
    }
    Normalise();
    return true;
}

// A repeated option keyword (the first one is the option, as libcups finds
// it), an attribute named like an option, an option without choices, a group without options and paper sizes
// without the option PageSize write nothing or clash: such parts of the file
// are no part of the document (the group "General" stays, see Read).
void APPD::DropUnwritableParts()
{
    auto dropOptions = [](IPPDGroup* group) {
        OptionList empty;
        for (IPPDOption* option : group->GetOptions()) {
            if (option->GetChoices().empty())
                empty.push_back(option);
        }
        for (IPPDOption* option : empty)
            group->RemoveOption(option);
    };
    std::set<AQVString> seen;
    auto dropRepeated = [&](IPPDGroup* group) {
        OptionList repeated;
        for (IPPDOption* option : group->GetOptions()) {
            if (!seen.insert(option->GetKeyword()).second)
                repeated.push_back(option);
        }
        for (IPPDOption* option : repeated)
            group->RemoveOption(option);
    };
    for (IPPDGroup* group : groups_) {
        for (IPPDGroup* sub : group->GetSubGroups())
            dropRepeated(sub);
        dropRepeated(group);
    }
    GroupList emptyGroups;
    for (IPPDGroup* group : groups_) {
        dropOptions(group);
        GroupList emptySubGroups;
        for (IPPDGroup* sub : group->GetSubGroups()) {
            dropOptions(sub);
            if (sub->GetOptions().empty() && sub->GetSubGroups().empty())
                emptySubGroups.push_back(sub);
        }
        for (IPPDGroup* sub : emptySubGroups)
            group->RemoveSubGroup(sub);
        if (group->GetOptions().empty() && group->GetSubGroups().empty() && group->GetName() != AQVString("General"))
            emptyGroups.push_back(group);
    }
    for (IPPDGroup* group : emptyGroups)
        RemoveGroup(group);
    // A line named like an option outside its block is listed as an
    // attribute, but reads as a choice once the option precedes it.
    for (AQVString const& keyword : seen)
        RemoveAttributes(keyword, nullptr);
    // Paper sizes are written with the option PageSize only.
    IPPDOption* pageSize = FindOption(AQVString("PageSize"));
    while (pageSize == nullptr && !paperSizes_.empty())
        RemovePaperSize(paperSizes_.back());
    // libcups lists the sizes in the order it first meets them, among the
    // PageSize choices and the geometry lines, so a file whose lines follow
    // another order would read back in a third one: the sizes follow the
    // PageSize choices (those it lacks keep their order, after them).
    if (pageSize != nullptr) {
        ChoiceList const& choices = pageSize->GetChoices();
        auto rank = [&](IPPDPaperSize const* size) {
            AQVString const name = size->GetName();
            auto const found = std::find_if(choices.begin(), choices.end(),
                                            [&](IPPDChoice const* c) { return c->GetKeyword() == name; });
            return found - choices.begin();
        };
        std::stable_sort(paperSizes_.begin(), paperSizes_.end(),
                         [&](IPPDPaperSize const* a, IPPDPaperSize const* b) { return rank(a) < rank(b); });
    }
}

// libcups keeps no sub-groups: it lists their framing lines as attributes,
// with the Default lines of their options in between. The options named
// there move from their group into a sub-group of that name.
void APPD::RebuildSubGroups(ppd_file_s* ppd)
{
    bool open = false;
    std::string name, text;
    StringList keywords;
    for (int k = 0; k < ppd->num_attrs; ++k) {
        ppd_attr_t const* attribute = ppd->attrs[k];
        std::string keyword = attribute->name;
        if (keyword == "OpenSubGroup") {
            std::string value = attribute->value ? attribute->value : "";
            std::size_t slash = value.find('/');
            name = value.substr(0, slash);
            text = slash == std::string::npos ? std::string() : value.substr(slash + 1);
            keywords.clear();
            open = true;
        } else if (open && keyword.compare(0, 7, "Default") == 0 && keyword.size() > 7) {
            keywords.push_back(TextFromLibcups(attribute->name + 7, attribute->name));
        } else if (open && keyword == "CloseSubGroup") {
            open = false;
            IPPDGroup* group = nullptr;
            for (IPPDGroup* candidate : groups_) {
                if (!keywords.empty() && candidate->FindOption(keywords.front()) != nullptr)
                    group = candidate;
            }
            if (group == nullptr || name.empty())  // a nameless frame names no sub-group
                continue;
            IPPDGroup* sub = IPPDGroup::Create(TextFromLibcups(name.c_str(), "OpenSubGroup"),
                                               TextFromLibcups(text.c_str(), "OpenSubGroup"), OptionList(), GroupList(),
                                               AQVString());
            if (sub == nullptr)
                continue;
            for (AQVString const& optionKeyword : keywords) {
                IPPDOption* option = group->FindOption(optionKeyword);
                if (option == nullptr)
                    continue;
                option->Retain();
                group->RemoveOption(option);
                sub->AddOption(option, false);
                option->Release();
            }
            group->AddSubGroup(sub, false);
            sub->Release();
        }
    }
}

void APPD::Normalise()
{
    // a. The header and its banner, first.
    AQVString const header("PPD-Adobe");
    RemoveAttributes(header, nullptr);
    AddAttribute(header, AQVString("4.3"), AQVString(), AQVString(), kQuotedValue, AQVString(kBanner));
    keywordOrder_.erase(std::find(keywordOrder_.begin(), keywordOrder_.end(), header));
    keywordOrder_.insert(keywordOrder_.begin(), header);

    // b. Defaults: the options and the paper-dimension block write them again.
    AQVString const prefix("Default");
    StringList defaults{prefix + "ImageableArea", prefix + "PaperDimension"};
    for (IPPDGroup* group : groups_) {
        for (IPPDGroup* sub : group->GetSubGroups()) {
            for (IPPDOption* option : sub->GetOptions())
                defaults.push_back(prefix + option->GetKeyword());
        }
        for (IPPDOption* option : group->GetOptions())
            defaults.push_back(prefix + option->GetKeyword());
    }
    for (AQVString const& name : defaults)
        RemoveAttributes(name, nullptr);

    // c. The custom page size is an attribute, not a size or a choice.
    AQVString const custom("Custom"), customPageSize("CustomPageSize"), yes("True"), pageSizeName("PageSize");
    IPPDOption* pageSize = FindOption(pageSizeName);
    if (pageSize != nullptr) {
        if (IPPDChoice* choice = pageSize->FindChoice(custom)) {
            IPPDAttribute* attribute = IPPDAttribute::Create(customPageSize, yes, AQVString(), choice->GetCode(),
                                                             kInvocationValue, AQVString());
            if (attribute != nullptr) {
                RemoveAttributes(customPageSize, &yes);
                AddAttribute(attribute, false);
                attribute->Release();
            }
            pageSize->RemoveChoice(choice);
        }
    }
    if (IPPDOption* pageRegion = FindOption(AQVString("PageRegion")))
        pageRegion->RemoveChoice(custom);
    RemovePaperSize(custom);
    ConstraintList customConstraints;
    FindConstraints(pageSizeName, custom, customConstraints);
    for (IPPDConstraint* constraint : customConstraints) {
        if (constraint->GetOption1() == pageSizeName) {
            constraint->SetOption1(customPageSize);
            constraint->SetChoice1(yes);
        }
        if (constraint->GetOption2() == pageSizeName) {
            constraint->SetOption2(customPageSize);
            constraint->SetChoice2(yes);
        }
        constraint->SetNonUI(true);
    }

    // d. Paper sizes take the user texts of the PageSize choices.
    if (pageSize != nullptr) {
        for (IPPDPaperSize* size : paperSizes_) {
            if (IPPDChoice* choice = pageSize->FindChoice(size->GetName()))
                size->SetUserText(choice->GetUserText());
        }
    }

    NormaliseTranslations();
}

// e. Localized lines become the stored translations of their objects.
void APPD::NormaliseTranslations()
{
    // The objects write their language lines whenever cupsLanguages names
    // languages, with or without LanguageVersion (whose identifier is then
    // "en"): those lines are collected in both cases, or they would be
    // written twice, as attributes and by their objects, on every round.
    AQVString base = GetLanguageVersion();
    StringList named;
    GetAttributeValue(AQVString("cupsLanguages"), nullptr).ParseDelimitedString(CFSTR(" "), named);
    for (AQVString const& code : named) {
        if (code.IsEmpty() || IsPPDLanguageCode(code))
            continue;
        char const* text = code.GetUTF8String();
        std::string shown = text ? text : "";
        std::replace_if(
            shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
        ReportPPDProblem("cupsLanguages names no language code, left out:\"" + shown + "\"\n");
    }
    StringList languages;
    GetLanguages(languages);
    if (languages.empty())
        return;
    StringList list{LanguageToLocaleIdentifier(base)};
    list.insert(list.end(), languages.begin(), languages.end());

    using Key = std::pair<AQVString, AQVString>;
    std::map<Key, IPPDAttribute*> filed;
    for (auto entry = attributes_.begin(); entry != attributes_.end();) {
        AttributeList& attributes = entry->second;
        for (auto it = attributes.begin(); it != attributes.end();) {
            IPPDAttribute* attribute = *it;
            AQVString name = attribute->GetName();
            bool localized = !attribute->GetUserText().IsEmpty() && attribute->GetValue().IsEmpty() &&
                std::any_of(list.begin(), list.end(), [&](AQVString const& language) {
                    return name.Find(language + ".", 0ULL, true, false) == 0;
                });
            if (!localized) {
                ++it;
                continue;
            }
            it = attributes.erase(it);
            attribute->SetDocument(nullptr);
            IPPDAttribute*& slot = filed[Key(name, attribute->GetSpec())];
            if (slot != nullptr)
                slot->Release();
            slot = attribute;
        }
        entry = attributes.empty() ? attributes_.erase(entry) : std::next(entry);
    }

    auto take = [&](Key const& key) -> IPPDAttribute* {
        auto found = filed.find(key);
        if (found == filed.end())
            return nullptr;
        IPPDAttribute* attribute = found->second;
        filed.erase(found);
        return attribute;
    };
    // Stores the object's text under the base language, then the text of each
    // filed line of its key; the base language's line becomes its own text.
    using SetText = std::function<void(AQVString const&)>;
    using KeyFor = std::function<Key(AQVString const&)>;
    auto distribute = [&](IPPDObject* object, AQVString const& userText, SetText const& setUserText,
                          KeyFor const& keyFor) {
        IPPDLocalizable* localizable = object->GetLocalizable();
        if (localizable == nullptr)
            return;
        localizable->SetTranslation(userText, list.front());
        for (AQVString const& language : list) {
            IPPDAttribute* line = take(keyFor(language));
            if (line == nullptr)
                continue;
            AQVString text = line->GetUserText();
            localizable->SetTranslation(text, language);
            if (language == list.front())
                setUserText(text);
            line->Release();
        }
        localizable->Release();
    };

    for (auto& entry : attributes_) {
        for (IPPDAttribute* attribute : entry.second) {
            distribute(
                attribute, attribute->GetUserText(), [&](AQVString const& t) { attribute->SetUserText(t); },
                [&](AQVString const& l) { return Key(l + "." + attribute->GetName(), attribute->GetSpec()); });
        }
    }
    std::function<void(IPPDGroup*)> distributeGroup = [&](IPPDGroup* group) {
        distribute(
            group, group->GetUserText(), [&](AQVString const& t) { group->SetUserText(t); },
            [&](AQVString const& l) { return Key(l + ".Translation", group->GetName()); });
        for (IPPDGroup* sub : group->GetSubGroups())
            distributeGroup(sub);
        for (IPPDOption* option : group->GetOptions()) {
            distribute(
                option, option->GetUserText(), [&](AQVString const& t) { option->SetUserText(t); },
                [&](AQVString const& l) { return Key(l + ".Translation", option->GetKeyword()); });
            bool pageSize = option->GetKeyword() == AQVString("PageSize");
            for (IPPDChoice* choice : option->GetChoices()) {
                // A PageSize choice whose text stood on its base-language
                // line gives that text to its paper size too, as its own
                // text did above.
                auto setUserText = [&](AQVString const& t) {
                    choice->SetUserText(t);
                    if (IPPDPaperSize* size = pageSize ? FindPaperSize(choice->GetKeyword()) : nullptr)
                        size->SetUserText(t);
                };
                distribute(choice, choice->GetUserText(), setUserText, [&](AQVString const& l) {
                    return Key(l + "." + option->GetKeyword(), choice->GetKeyword());
                });
            }
        }
    };
    for (IPPDGroup* group : groups_)
        distributeGroup(group);
    // After the choices, whose texts the paper sizes follow.
    for (IPPDPaperSize* size : paperSizes_) {
        distribute(
            size, size->GetUserText(), [&](AQVString const& t) { size->SetUserText(t); },
            [&](AQVString const& l) { return Key(l + ".ImageableArea", size->GetName()); });
        for (AQVString const& language : list) {
            if (IPPDAttribute* unused = take(Key(language + ".PaperDimension", size->GetName())))
                unused->Release();
        }
    }

    for (auto& entry : filed)
        entry.second->Release();
}

IPPD* IPPD::Create(ppd_file_s* ppd)
{
    if (ppd == nullptr)
        return nullptr;
    IPPD* document = Create();
    if (document == nullptr)
        return nullptr;
    try {
        if (static_cast<APPD*>(document)->Read(ppd))
            return document;
    } catch (...) {
    }
    document->Release();
    return nullptr;
}

IPPD* IPPD::Create(AQVString const& path)
{
    char const* file = path.GetUTF8String();
    std::string why;
    ppd_file_t* ppd = OpenPPDFile(file, &why);
    if (ppd == nullptr) {
        ReportPPDProblem(std::string("Unable to open PPD file \"") + (file ? file : "") + "\": " + why + "\n");
        return nullptr;
    }
    IPPD* document = Create(ppd);
    ppdClose(ppd);
    return document;
}

}  // namespace PPDGeneration
