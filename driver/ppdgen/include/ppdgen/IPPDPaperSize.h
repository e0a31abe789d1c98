// The geometry of one page size, written once as an *ImageableArea and once
// as a *PaperDimension statement (the document switches the kind).
#ifndef PPDGEN_IPPDPAPERSIZE_H
#define PPDGEN_IPPDPAPERSIZE_H

#include <ppdgen/IPPDObject.h>
#include <ppdgen/PPDLibcups.h>

namespace PPDGeneration {

class IPPD;

// Points (1/72 inch). The paper rectangle has top and left 0, so right is
// the width and bottom the length.
struct PPDPaperRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};
// PPD coordinates, with the origin at the lower-left corner of the paper.
struct PPDImageableArea {
    double bottom = 0, left = 0, top = 0, right = 0;
};

class IPPDPaperSize : public IPPDObject {
public:
    static IPPDPaperSize* Create(AQVString const& name, AQVString const& userText, PPDPaperRect const& paperRect,
                                 PPDImageableArea const& imageableArea, AQVString const& comment);
    static IPPDPaperSize* Create(ppd_size_s const* size);

    IPPDPaperSize* Clone() override = 0;

    virtual AQVString GetName() const = 0;
    virtual void SetName(AQVString const& name) = 0;
    virtual AQVString GetUserText() const = 0;
    virtual void SetUserText(AQVString const& text) = 0;  // also clears the translations
    virtual PPDPaperRect GetPaperRect() const = 0;
    virtual void SetPaperRect(PPDPaperRect const& rect) = 0;
    virtual PPDImageableArea GetImageableArea() const = 0;
    virtual void SetImageableArea(PPDImageableArea const& area) = 0;
    // "ImageableArea" (at creation) or "PaperDimension".
    virtual AQVString GetKind() const = 0;
    virtual void SetKind(AQVString const& kind) = 0;
    virtual IPPD* GetDocument() const = 0;
    virtual void SetDocument(IPPD* document) = 0;
    // Names and user texts equal, every number within 0.0001.
    virtual bool IsEqual(IPPDPaperSize const* other) const = 0;
    virtual bool IsNotEqual(IPPDPaperSize const* other) const = 0;
};

}  // namespace PPDGeneration

#endif
