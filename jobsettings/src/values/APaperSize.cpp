/*
 * Describes a paper size by two rects in one coordinate system, the page rect lying within the
 * paper rect, together with names and flags. Margins and physical size are not stored but worked
 * out from the differences between the rects. Encode writes those lengths as whole units, and
 * Decode rebuilds both rects from them with the page's top left corner at the origin. Access by
 * key goes through tables of names and members first and then to AOrdinalValue.
 */
#include <jobsettings/APaperSize.h>

#include <jobsettings/ISetting.h>
#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/StoredUserName.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::FromUnits;
using value_text::IsKey;
using value_text::ReadMember;
using value_text::ToUnitsRounded;
using value_text::WriteMember;

namespace {

// Names an edge without relying on the field order of PMRect, which the brace initializers below
// do rely on: top, left, bottom, right.
enum class Side { Left, Right, Top, Bottom };

// Ties one attribute key to one edge of one of the two rects.
struct EdgeKey {
    char const* name;
    bool page;  // of the page rect, else of the paper rect
    Side side;
};

// Serves both directions: WriteRectAttributes writes these keys and SetDoubleAttribute accepts
// them, so a row added here takes effect in both.
EdgeKey const kEdges[] = {
    {"PageRectLeft", true, Side::Left},   {"PageRectRight", true, Side::Right},
    {"PageRectTop", true, Side::Top},     {"PageRectBottom", true, Side::Bottom},
    {"PaperRectLeft", false, Side::Left}, {"PaperRectRight", false, Side::Right},
    {"PaperRectTop", false, Side::Top},   {"PaperRectBottom", false, Side::Bottom},
};

// One edge of a rect, chosen by a plain switch: a member pointer applied to
// a conditional lvalue had its store dropped by an optimizing compiler.
double& EdgeOf(PMRect& rect, Side side)
{
    switch (side) {
    case Side::Left:
        return rect.left;
    case Side::Right:
        return rect.right;
    case Side::Top:
        return rect.top;
    case Side::Bottom:
        // Leaves the switch for the final return, so that the function yields a reference on every
        // path.
        break;
    }
    return rect.bottom;
}

double EdgeOf(PMRect const& rect, Side side)
{
    // The other overload needs a rect it may change; the edge is returned by value, so nothing
    // refers to the copy afterwards.
    PMRect copy = rect;
    return EdgeOf(copy, side);
}

}  // namespace

// Key tables shared by the getters and setters, so a key that can be read here can also be set. As
// a nested type it may name members that are not public.
struct APaperSize::Fields {
    using Text = value_text::MemberField<APaperSize, AQVString>;
    using Flag = value_text::MemberField<APaperSize, bool>;
    using Rect = value_text::MemberField<APaperSize, PMRect>;
    // Alt-name can be read and set by key, but neither WriteAttributes nor Encode puts it out.
    static constexpr Text kTexts[] = {{"PPD-name", &APaperSize::ppdName_},
                                      {"Alt-name", &APaperSize::altName_},
                                      {"PaperSizeCategory", &APaperSize::category_}};
    static constexpr Flag kFlags[] = {{"FullBleed", &APaperSize::fullBleed_},
                                      {"Autoduplex", &APaperSize::autoDuplex_},
                                      {"Banner", &APaperSize::banner_},
                                      {"IsEdgeToEdge", &APaperSize::edgeToEdge_}};
    static constexpr Rect kRects[] = {{"PageRect", &APaperSize::pageRect_}, {"PaperRect", &APaperSize::paperRect_}};
};

APaperSize::~APaperSize() = default;

AQVString APaperSize::GetClassName() const
{
    return AQVString("APaperSize");
}

PMRect APaperSize::GetPaperMargins() const
{
    // In PMRect order each margin is the distance from a paper edge inward to the page edge. Paper
    // {-18, -18, 774, 594} with page {0, 0, 756, 576} gives 18 on all four sides.
    return PMRect{pageRect_.top - paperRect_.top, pageRect_.left - paperRect_.left,
                  paperRect_.bottom - pageRect_.bottom, paperRect_.right - pageRect_.right};
}

bool APaperSize::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    return ReadMember(*this, key, Fields::kTexts, out) || AOrdinalValue::GetStringAttribute(key, out);
}

bool APaperSize::GetBoolAttribute(AQVString const& key, bool& out) const
{
    // Worked out from the code name and absent from kFlags, so SetBoolAttribute passes this key on
    // to the base.
    if (IsKey(key, "IsCustom")) {
        AQVString const codeName = GetCodeName();
        out = codeName == AQVString("custom") || codeName == AQVString("custom-borderless");
        return true;
    }
    return ReadMember(*this, key, Fields::kFlags, out) || AOrdinalValue::GetBoolAttribute(key, out);
}

bool APaperSize::GetRectAttribute(AQVString const& key, PMRect& out) const
{
    // Derived from both rects and absent from kRects; to change the margins, set one of the rects
    // or its edges.
    if (IsKey(key, "PaperMargins")) {
        out = GetPaperMargins();
        return true;
    }
    return ReadMember(*this, key, Fields::kRects, out) || AOrdinalValue::GetRectAttribute(key, out);
}

void APaperSize::WriteRectAttributes(ADictionary& attributes, PMRect const& paper, PMRect const& page)
{
    for (EdgeKey const& edge : kEdges) {
        // Edges go out as unrounded doubles, unlike the lengths in Encode.
        attributes.SetData(AQVString(edge.name), EdgeOf(edge.page ? page : paper, edge.side));
    }
}

void APaperSize::WriteAttributes(ADictionary& attributes) const
{
    AOrdinalValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("Autoduplex"), autoDuplex_);
    attributes.SetData(AQVString("Banner"), banner_);
    attributes.SetData(AQVString("FullBleed"), fullBleed_);
    attributes.SetData(AQVString("IsEdgeToEdge"), edgeToEdge_);
    WriteRectAttributes(attributes, paperRect_, pageRect_);
    attributes.SetData(AQVString("PaperSizeCategory"), category_);
    attributes.SetData(AQVString("PPD-name"), ppdName_);
}

void APaperSize::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    AOrdinalValue::Encode(coder);
    // Empty texts are left out of the coded form, while lengths and flags are written even when
    // they are zero or false.
    if (!ppdName_.IsEmpty()) {
        coder->EncodeString(AQVString("PPD-Name"), ppdName_);
    }
    if (!category_.IsEmpty()) {
        coder->EncodeString(AQVString("Category"), category_);
    }
    // The coded form holds lengths and no positions, so moving both rects by the same amount
    // changes nothing here. The differences must agree with GetPaperMargins and with the way
    // Decode puts the rects together.
    struct {
        char const* key;
        double points;
    } const lengths[] = {
        {"margin-information Left-Margin", pageRect_.left - paperRect_.left},
        {"margin-information Right-Margin", paperRect_.right - pageRect_.right},
        {"margin-information Top-Margin", pageRect_.top - paperRect_.top},
        {"margin-information Bottom-Margin", paperRect_.bottom - pageRect_.bottom},
        {"size-information Physical-Width", paperRect_.right - paperRect_.left},
        {"size-information Physical-Length", paperRect_.bottom - paperRect_.top},
    };
    for (auto const& length : lengths) {
        // Each length is rounded by itself, so the edges that Decode rebuilds can differ slightly
        // from the ones held here.
        coder->EncodeInteger(AQVString(length.key), ToUnitsRounded(length.points));
    }
    coder->EncodeBool(AQVString("Automatic-Duplex"), autoDuplex_);
    coder->EncodeBool(AQVString("Banner"), banner_);
    coder->EncodeBool(AQVString("Full-Bleed"), fullBleed_);
    coder->EncodeBool(AQVString("Edge-To-Edge"), edgeToEdge_);
}

// Looks for the name as a code name or as a PPD name and returns the first match in the setting's
// own order, or null when there is none. The setting must not be null.
ISettingValue* APaperSize::FindNamedValue(ISetting* setting, AQVString const& name) const
{
    for (ISettingValue* value : setting->GetAllValues(true).values) {
        // Values that are not paper sizes come out as null here and are skipped.
        auto const* size = dynamic_cast<APaperSize const*>(value);
        if (size != nullptr && (size->GetCodeName() == name || size->ppdName_ == name)) {
            return value;
        }
    }
    return nullptr;
}

bool APaperSize::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    return WriteMember(*this, key, Fields::kTexts, value) || AOrdinalValue::SetStringAttribute(key, value);
}

bool APaperSize::SetBoolAttribute(AQVString const& key, bool const& value)
{
    return WriteMember(*this, key, Fields::kFlags, value) || AOrdinalValue::SetBoolAttribute(key, value);
}

bool APaperSize::SetDoubleAttribute(AQVString const& key, double const& value)
{
    for (EdgeKey const& edge : kEdges) {
        if (IsKey(key, edge.name)) {
            // Only the named edge moves. The other three stay, so a caller that sets edges one by
            // one passes through rects that are not yet consistent.
            if (edge.page) {
                EdgeOf(pageRect_, edge.side) = value;
            } else {
                EdgeOf(paperRect_, edge.side) = value;
            }
            return true;
        }
    }
    return AOrdinalValue::SetDoubleAttribute(key, value);
}

bool APaperSize::SetRectAttribute(AQVString const& key, PMRect const& value)
{
    return WriteMember(*this, key, Fields::kRects, value) || AOrdinalValue::SetRectAttribute(key, value);
}

void APaperSize::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    // The base reads its own part first; the paper fields are filled in on top of it.
    AOrdinalValue::Decode(decoder);
    static value_text::FixedKey const kSizeNameKey("Size-Name");
    static value_text::FixedKey const kPPDNameKey("PPD-Name");
    static value_text::FixedKey const kCategoryKey("Category");
    static value_text::FixedKey const kLeftKey("margin-information Left-Margin");
    static value_text::FixedKey const kRightKey("margin-information Right-Margin");
    static value_text::FixedKey const kTopKey("margin-information Top-Margin");
    static value_text::FixedKey const kBottomKey("margin-information Bottom-Margin");
    static value_text::FixedKey const kWidthKey("size-information Physical-Width");
    static value_text::FixedKey const kHeightKey("size-information Physical-Length");
    static value_text::FixedKey const kAutoDuplexKey("Automatic-Duplex");
    static value_text::FixedKey const kBannerKey("Banner");
    static value_text::FixedKey const kFullBleedKey("Full-Bleed");
    static value_text::FixedKey const kEdgeToEdgeKey("Edge-To-Edge");
    DecodeStoredUserName(*this, decoder, kSizeNameKey);
    // Reading into a local keeps the former PPD name when the key is missing.
    AQVString text;
    if (decoder->DecodeString(kPPDNameKey, text) == kSettingValueCodeDone) {
        ppdName_ = text;
    }
    decoder->DecodeString(kCategoryKey, category_);

    // A length that is missing or fails to decode counts as 0, so a form without margins gives a
    // page as large as the paper.
    auto length = [decoder](AQVString const& key) {
        int units = 0;
        return decoder->DecodeInteger(key, units) == kSettingValueCodeDone ? static_cast<long long>(units) : 0LL;
    };
    long long const left = length(kLeftKey);
    long long const right = length(kRightKey);
    long long const top = length(kTopKey);
    long long const bottom = length(kBottomKey);
    long long const width = length(kWidthKey);
    long long const height = length(kHeightKey);

    decoder->DecodeBool(kAutoDuplexKey, autoDuplex_);
    decoder->DecodeBool(kBannerKey, banner_);
    decoder->DecodeBool(kFullBleedKey, fullBleed_);
    decoder->DecodeBool(kEdgeToEdgeKey, edgeToEdge_);

    // The origin is the page's top left corner, so paper edges above and to the left of it are
    // negative. In units, width 850, height 1100 and margins of 50 give page {0, 0, 1000, 750} and
    // paper {-50, -50, 1050, 800}. The subtraction is done on whole units before the conversion.
    pageRect_ = PMRect{0.0, 0.0, FromUnits(height - bottom - top), FromUnits(width - right - left)};
    paperRect_ = PMRect{FromUnits(-top), FromUnits(-left), FromUnits(height - top), FromUnits(width - left)};
}

void APaperSize::CopyFrom(ISettingValue const* source)
{
    AOrdinalValue::CopyFrom(source);
    // The paper fields are taken only from another paper size; copying onto itself is skipped.
    if (auto const* value = dynamic_cast<APaperSize const*>(source); value != nullptr && value != this) {
        pageRect_ = value->pageRect_;
        paperRect_ = value->paperRect_;
        autoDuplex_ = value->autoDuplex_;
        banner_ = value->banner_;
        fullBleed_ = value->fullBleed_;
        edgeToEdge_ = value->edgeToEdge_;
        altName_ = value->altName_;
        ppdName_ = value->ppdName_;
        category_ = value->category_;
    }
}

AQVString APaperSize::ParseCodeName(AQVString const& text) const
{
    AQVString const name = value_text::Before(text, ",");
    // Must be tested before "custom", which is a prefix of this name as well and would otherwise
    // claim it.
    if (value_text::HasPrefixIgnoringCase(name, "custom-borderless")) {
        return AQVString("custom-borderless");
    }
    // Whatever follows the prefix is dropped, so "Custom.612x792" gives "custom"; the size itself
    // is read by ParseStringRepresentation.
    if (value_text::HasPrefixIgnoringCase(name, "custom")) {
        return AQVString("custom");
    }
    // The base gets the whole text, including what follows the comma.
    return AOrdinalValue::ParseCodeName(text);
}

void APaperSize::ParseStringRepresentation(AQVString const& text)
{
    // The code name must be in place before this call, since it decides whether the text is read
    // at all; "custom-borderless" is left alone too.
    if (GetCodeName() != AQVString("custom")) {
        return;
    }
    double width = 0;
    double height = 0;
    // Lowering the text lets "Custom.612X792" match both the prefix and the 'x', giving width 612
    // and height 792. If the scan fails, the rects keep their former values.
    if (value_text::ScanDoublePair(value_text::Lowercased(value_text::Before(text, ",")), "custom.", 'x', width,
                                   height)) {
        // Height comes before width because PMRect lists bottom ahead of right.
        pageRect_ = PMRect{0.0, 0.0, height, width};
        // The text carries no margins, so page and paper are equal and GetPaperMargins gives
        // zeros.
        paperRect_ = pageRect_;
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
