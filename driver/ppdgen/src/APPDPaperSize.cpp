// A page size's geometry, written as ImageableArea or PaperDimension.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDPaperSize.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "APPDObjectBases.h"
#include "PPDLibcupsText.h"

#include <cups/ppd.h>

#include <cmath>

namespace PPDGeneration {

namespace {

// The values of kind_ that ToString accepts; each is also the main keyword of the line and of its
// language lines.
AQVString const kImageableArea("ImageableArea");
AQVString const kPaperDimension("PaperDimension");

// Absorbs rounding in the geometry: 612 and 612.00005 count as equal, 612 and 612.001 do not.
bool Near(double a, double b)
{
    return std::fabs(a - b) < 0.0001;
}

// A size holds both geometries but writes only one per ToString call, chosen by kind_, which
// starts as ImageableArea. For the PaperDimension line, call SetKind first and then ToString
// again.
class APPDPaperSize : public APPDTranslatedObject<IPPDPaperSize> {
public:
    APPDPaperSize(AQVString const& name, AQVString const& userText, PPDPaperRect const& paper,
                  PPDImageableArea const& area)
        : APPDTranslatedObject(userText), name_(name), paper_(paper), area_(area), kind_(kImageableArea)
    {
    }
    // The copy keeps the kind but has no document, and so no localizer or languages until
    // SetDocument is called.
    APPDPaperSize(APPDPaperSize const& other)
        : APPDTranslatedObject(other), name_(other.name_), paper_(other.paper_), area_(other.area_), kind_(other.kind_)
    {
    }

    IPPDPaperSize* Clone() override { return ASharedObject<APPDPaperSize>::Create(*this); }
    AQVString ToString() override;

    AQVString GetName() const override { return name_; }
    void SetName(AQVString const& name) override { name_ = name; }
    PPDPaperRect GetPaperRect() const override { return paper_; }
    void SetPaperRect(PPDPaperRect const& rect) override { paper_ = rect; }
    PPDImageableArea GetImageableArea() const override { return area_; }
    void SetImageableArea(PPDImageableArea const& area) override { area_ = area; }
    AQVString GetKind() const override { return kind_; }
    void SetKind(AQVString const& kind) override { kind_ = kind; }
    IPPD* GetDocument() const override { return document_; }
    void SetDocument(IPPD* document) override { document_ = document; }
    // Kind, comment, translations and document take no part, so sizes that differ only in kind_
    // are equal.
    bool IsEqual(IPPDPaperSize const* other) const override
    {
        if (other == nullptr || name_ != other->GetName() || userText_ != other->GetUserText())
            return false;
        PPDPaperRect p = other->GetPaperRect();
        PPDImageableArea a = other->GetImageableArea();
        return Near(paper_.top, p.top) && Near(paper_.left, p.left) && Near(paper_.bottom, p.bottom) &&
            Near(paper_.right, p.right) && Near(area_.bottom, a.bottom) && Near(area_.left, a.left) &&
            Near(area_.top, a.top) && Near(area_.right, a.right);
    }
    bool IsNotEqual(IPPDPaperSize const* other) const override { return !IsEqual(other); }

    // Unlike the base class, this falls back to the name, so a size without a user text, as Create
    // makes it from a libcups record, still has something to translate.
    void GetLocalizableTexts(StringList& texts) override
    {
        texts.clear();
        texts.push_back(userText_.IsEmpty() ? name_ : userText_);
    }
    IPPDLocalizer* GetLocalizer() override { return document_ ? document_->GetLocalizer() : nullptr; }

private:
    AQVString name_;
    PPDPaperRect paper_;
    PPDImageableArea area_;
    AQVString kind_;
    IPPD* document_ = nullptr;
};

// A paper with right 612 and bottom 792 gives the value "612.00 792.00"; an area with left 18,
// bottom 36, right 594 and top 756 gives "18.00 36.00 594.00 756.00". The text has no line break
// at its end, unlike that of an option.
AQVString APPDPaperSize::ToString()
{
    bool dimension = kind_ == kPaperDimension;
    // An unknown kind or an empty name writes nothing, and no problem is reported.
    if ((!dimension && kind_ != kImageableArea) || name_.IsEmpty())
        return AQVString();
    AQVString base;
    StringList languages;
    GetDocumentLanguages(document_, base, languages);
    // Core Foundation formats numbers with "." whatever the process locale.
    AQVString value = dimension ? AQVString("%.2f %.2f").FormatWithArguments(nullptr, paper_.right, paper_.bottom)
                                : AQVString("%.2f %.2f %.2f %.2f")
                                      .FormatWithArguments(nullptr, area_.left, area_.bottom, area_.right, area_.top);
    AQVString text = APPDStatement(kind_, name_, GetTranslation(base), value, kInvocationValue, AQVString()).ToString();
    // Tested before the comment is added, so a comment never stands without its line.
    if (text.IsEmpty())
        return text;
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n" + text;
    // The kind is the main keyword here too, so the language lines follow the geometry being
    // written, for example de.ImageableArea or de.PaperDimension.
    for (AQVString const& localized : LocalizedLines(*this, languages, kind_, name_))
        text.Append("\n").Append(localized);
    return text;
}

}  // namespace

IPPDPaperSize* IPPDPaperSize::Create(AQVString const& name, AQVString const& userText, PPDPaperRect const& paperRect,
                                     PPDImageableArea const& imageableArea, AQVString const& comment)
{
    IPPDPaperSize* size = ASharedObject<APPDPaperSize>::Create(name, userText, paperRect, imageableArea);
    return WithComment(size, comment);
}

// The user text is left empty, to be set later. An exception while the texts are converted or the
// object is made ends here as null.
IPPDPaperSize* IPPDPaperSize::Create(ppd_size_s const* record)
{
    if (record == nullptr)
        return nullptr;
    try {
        // The paper starts at 0, 0 and extends to the record's length and width.
        PPDPaperRect paper{0, 0, record->length, record->width};
        PPDImageableArea area{record->bottom, record->left, record->top, record->right};
        return Create(TextFromLibcups(record->name, record->name), AQVString(), paper, area, AQVString());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
