/*
 * Composes page-device, paper and custom-size texts and passes them to the value classes, which
 * add separators and quotes when writing. Numbers are formatted through streams set to the classic
 * locale.
 */
#include <ppdmodel/PPDValueBuilders.h>

#include <iomanip>
#include <locale>
#include <sstream>

namespace PPD {

namespace {

// Numbers as text in the classic locale, whatever the process's locale says.
AQVString Whole(long number)
{
    std::ostringstream text;
    // Under a global locale that groups digits, 1000 could otherwise come out as 1.000.
    text.imbue(std::locale::classic());
    text << number;
    return AQVString(text.str().c_str());
}

AQVString SetPageDeviceText(AQVString const& key, AQVString const& value)
{
    return AQVString("<</") + key + "(" + value + ")>>setpagedevice";
}

}  // namespace

AQVString TwoDecimals(double number)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << number;
    return AQVString(text.str().c_str());
}

AInvocationHelper::AInvocationHelper(AQVString const& key, AQVString const& value)
    : AInvocationValue(SetPageDeviceText(key, value))
{
}

APaperValue::APaperValue(bool isCustom, PMRect const& paperRect, bool borderless, double borderlessScalingFactor)
    : AInvocationValue(AQVString())
{
    // The text stays empty as given to the base, so a custom paper counts as empty.
    if (isCustom)
        return;
    // Left 20 and right 615.2756 give a width of 595.2756, written as 595.28.
    double const width = paperRect.right - paperRect.left;
    double const height = paperRect.bottom - paperRect.top;
    AQVString text = AQVString("<</PageSize[") + TwoDecimals(width) + " " + TwoDecimals(height) + "] /ImagingBBox null";
    if (borderless)
        text = text + "/cupsBorderlessScalingFactor " + TwoDecimals(borderlessScalingFactor);
    SetText(text + ">> setpagedevice");
}

// The type of the limits chooses the form: long values give "3 int 0 100", double values give "1
// points 36.00 612.00".
ACustomPageSizeValue::ACustomPageSizeValue(long order, long minimum, long maximum)
    : AStringValue(AQVString(), AQVString())
{
    SetValue(Whole(order) + " int " + Whole(minimum) + " " + Whole(maximum));
}

ACustomPageSizeValue::ACustomPageSizeValue(long order, double minimum, double maximum)
    : AStringValue(AQVString(), AQVString())
{
    SetValue(Whole(order) + " points " + TwoDecimals(minimum) + " " + TwoDecimals(maximum));
}

}  // namespace PPD
