// The comment and translation mix-ins of the PPD objects. A class derives
// from its interface, then APPDCommentable, then (with translations)
// APPDLocalizable; ASharedObject<T> supplies Retain and Release for all sides.
#ifndef PPDGEN_APPDOBJECTBASES_H
#define PPDGEN_APPDOBJECTBASES_H

#include <ppdgen/IPPDObject.h>

#include <map>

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
