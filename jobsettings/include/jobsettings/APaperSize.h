// A paper size: the imageable area (page rect, top left at 0, 0) and the
// sheet (paper rect) in points, with its names and media flags.
#ifndef JOBSETTINGS_APAPERSIZE_H
#define JOBSETTINGS_APAPERSIZE_H

#include <jobsettings/AOrdinalValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT APaperSize : public AOrdinalValue {
public:
    ~APaperSize() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetRectAttribute(AQVString const& key, PMRect& out) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    // A size is named by its code name or its PPD name (a custom size is
    // accepted when the setting offers a value either names "custom").
    ISettingValue* FindNamedValue(ISetting* setting, AQVString const& name) const override;
    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetBoolAttribute(AQVString const& key, bool const& value) override;
    bool SetDoubleAttribute(AQVString const& key, double const& value) override;
    bool SetRectAttribute(AQVString const& key, PMRect const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    AQVString ParseCodeName(AQVString const& text) const override;
    // "custom.<width>x<height>" in points sets both rects of a custom size.
    void ParseStringRepresentation(AQVString const& text) override;

    PMRect GetPageRect() const { return pageRect_; }
    void SetPageRect(PMRect const& rect) { pageRect_ = rect; }
    PMRect GetPaperRect() const { return paperRect_; }
    void SetPaperRect(PMRect const& rect) { paperRect_ = rect; }
    // {top, left, bottom, right} margins of the page inside the paper.
    PMRect GetPaperMargins() const;
    // Writes the "PaperRect..." and "PageRect..." attributes of the two rects.
    static void WriteRectAttributes(ADictionary& attributes, PMRect const& paper, PMRect const& page);
    AQVString GetPPDName() const { return ppdName_; }
    void SetPPDName(AQVString const& name) { ppdName_ = name; }
    AQVString GetAltName() const { return altName_; }
    void SetAltName(AQVString const& name) { altName_ = name; }
    AQVString GetCategory() const { return category_; }
    void SetCategory(AQVString const& category) { category_ = category; }
    bool IsAutoDuplex() const { return autoDuplex_; }
    bool IsBanner() const { return banner_; }
    bool IsFullBleed() const { return fullBleed_; }
    bool IsEdgeToEdge() const { return edgeToEdge_; }

private:
    // The attributes kept as plain fields, by name: one table per type that
    // the getter and the setter share.
    struct Fields;

    PMRect pageRect_{0, 0, 0, 0};
    PMRect paperRect_{0, 0, 0, 0};
    bool autoDuplex_ = false;
    bool banner_ = false;
    bool fullBleed_ = false;
    bool edgeToEdge_ = false;
    AQVString altName_;
    AQVString ppdName_;
    AQVString category_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
