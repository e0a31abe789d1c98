// The comment and translation mix-ins of the PPD objects. A class derives
// from its interface, then APPDCommentable, then (with translations)
// APPDLocalizable; ASharedObject<T> supplies Retain and Release for all sides.
#ifndef PPDGEN_APPDOBJECTBASES_H
#define PPDGEN_APPDOBJECTBASES_H

#include <ppdgen/IPPDObject.h>

#include <map>
#include <vector>

namespace PPDGeneration {

class APPDCommentable : public IPPDCommentable {
public:
    AQVString GetComment() const override { return comment_; }
    void SetComment(AQVString const& comment) override { comment_ = comment; }
    // The comment block: each line trimmed and written as "*% line"; a line
    // of 253 characters or more drops the whole comment with a message.
    AQVString ToString() override;

private:
    AQVString comment_;
};

class APPDLocalizable : public IPPDLocalizable {
public:
    void SetTranslation(AQVString const& text, AQVString const& language) override;
    AQVString GetTranslation(AQVString const& language) override;
    void ClearTranslations() override { translations_.clear(); }

private:
    std::map<AQVString, AQVString> translations_;
};

// The lines "*<language>.<main> <keyword>/<translation>: """ of `object`'s
// translation into each of `languages`, in their order; a line that cannot
// be written is left out.
StringList LocalizedLines(APPDLocalizable& object, StringList const& languages, AQVString const& main,
                          AQVString const& keyword);

// An object of interface `Interface` (IPPDGroup, IPPDOption...) with a
// comment, translations and a user text: its comment and translation views
// (each handed out with a reference) and its user text, whose translations a
// new text drops; the text to translate is the user text.
template <class Interface>
class APPDTranslatedObject : public Interface, public APPDCommentable, public APPDLocalizable {
public:
    IPPDCommentable* GetCommentable() override
    {
        static_cast<IPPDObject*>(this)->Retain();
        return this;
    }
    IPPDLocalizable* GetLocalizable() override
    {
        static_cast<IPPDObject*>(this)->Retain();
        return this;
    }
    AQVString GetUserText() const override { return userText_; }
    void SetUserText(AQVString const& text) override
    {
        userText_ = text;
        ClearTranslations();
    }
    void GetLocalizableTexts(StringList& texts) override
    {
        texts.clear();
        texts.push_back(userText_);
    }

protected:
    explicit APPDTranslatedObject(AQVString const& userText) : userText_(userText) {}
    // The comment, translations and user text of `other`, with no reference
    // count of its own (ASharedObject gives the copy one).
    APPDTranslatedObject(APPDTranslatedObject const& other)
        : Interface(), APPDCommentable(other), APPDLocalizable(other), userText_(other.userText_)
    {
    }

    AQVString userText_;
};

// A new object given its comment; the object (null stays null).
template <class T>
T* WithComment(T* object, AQVString const& comment)
{
    if (object == nullptr)
        return nullptr;
    IPPDCommentable* commentable = object->GetCommentable();
    commentable->SetComment(comment);
    commentable->Release();
    return object;
}

// A new object once `fill` has given it its children; null, the object
// released, when `fill` fails (or there is no object).
template <class T, class Fill>
T* Filled(T* object, Fill fill)
{
    if (object != nullptr && !fill(object)) {
        object->Release();
        return nullptr;
    }
    return object;
}

// Hands each of `children` but the null ones to `add` (an AddOption,
// AddChoice... that takes a copy); false at the first it fails to take.
template <class T, class Add>
bool AddCopies(std::vector<T*> const& children, Add add)
{
    for (T* child : children) {
        if (child != nullptr && add(child) == nullptr)
            return false;
    }
    return true;
}

// Makes a child of each of `count` libcups records (Child::Create) and hands
// it to `add`, which takes its own reference; false at the first that fails.
template <class Child, class Record, class Add>
bool AddFromLibcups(Record const* records, int count, Add add)
{
    for (int k = 0; k < count; ++k) {
        Child* child = Child::Create(&records[k]);
        bool const taken = child != nullptr && add(child) != nullptr;
        if (child != nullptr)
            child->Release();
        if (!taken)
            return false;
    }
    return true;
}

// The base language (LanguageVersion) and further languages (cupsLanguages)
// of a document; both empty without one.
class IPPD;
void GetDocumentLanguages(IPPD* document, AQVString& base, StringList& languages);

// Text of an object that writes nothing (empty) when any piece fails.
inline void AppendLine(AQVString& text, AQVString const& line)
{
    if (!text.IsEmpty())
        text.Append("\n");
    text.Append(line);
}

}  // namespace PPDGeneration

#endif
