// The interfaces every object of a PPD document is reached through: the
// object itself, its comment and its per-language translations. Objects are
// reference counted; a reference taken or dropped through any side counts
// for the whole object.
#ifndef PPDGEN_IPPDOBJECT_H
#define PPDGEN_IPPDOBJECT_H

#include <trvutils/AQVString.h>

#include <vector>

namespace PPDGeneration {

using trvutils::AQVString;
using StringList = std::vector<AQVString>;

class IPPDLocalizer;

class IPPDCommentable {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual AQVString GetComment() const = 0;
    virtual void SetComment(AQVString const& comment) = 0;
    virtual ~IPPDCommentable() = default;
    // The object's text (for a bare commentable, its comment block).
    virtual AQVString ToString() = 0;
};

class IPPDLocalizable {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Stores text under the language string as given.
    virtual void SetTranslation(AQVString const& text, AQVString const& language) = 0;
    // The object's text in the language: without a reachable localizer its
    // own texts; otherwise the translation stored under the language's
    // locale identifier, else the localizer's translation.
    virtual AQVString GetTranslation(AQVString const& language) = 0;
    // The object's own texts that are translated (the list is cleared first).
    virtual void GetLocalizableTexts(StringList& texts) = 0;
    // The localizer reached through the object's parents (not retained), or null.
    virtual IPPDLocalizer* GetLocalizer() = 0;
    virtual void ClearTranslations() = 0;
    virtual ~IPPDLocalizable() = default;
};

class IPPDObject {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // An independent copy (count 1, no parent), or null.
    virtual IPPDObject* Clone() = 0;
    // The object's sides, retained for the caller (GetLocalizable: null for
    // an object without translations).
    virtual IPPDCommentable* GetCommentable() = 0;
    virtual IPPDLocalizable* GetLocalizable() = 0;
    // The object's text as the PPD file shows it, without a final line end;
    // empty when the object writes nothing.
    virtual AQVString ToString() = 0;
    virtual ~IPPDObject() = default;
};

}  // namespace PPDGeneration

#endif
