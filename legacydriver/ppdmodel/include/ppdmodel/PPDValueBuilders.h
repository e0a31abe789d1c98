// Values that differ from their bases only in how they build their text.
// Numbers are written in the classic locale: whole numbers in plain decimal,
// page geometry and "points" bounds in fixed notation with two decimals.
// Nothing is checked: the value checks find what is wrong with the result.
#ifndef PPDMODEL_PPDVALUEBUILDERS_H
#define PPDMODEL_PPDVALUEBUILDERS_H

#include <ppdmodel/PPDValues.h>

#include <PrintCore/PMDefinitions.h>

namespace PPD {

// Fixed notation with two decimals, to the nearest hundredth.
AQVString TwoDecimals(double number);

// "<</" key "(" value ")>>setpagedevice"
class AInvocationHelper : public AInvocationValue {
public:
    AInvocationHelper(AQVString const& key, AQVString const& value);
};

// "<</PageSize[W H] /ImagingBBox null" [ "/cupsBorderlessScalingFactor F" ] ">> setpagedevice"
// with W and H the width and height of the paper rectangle in points. A
// custom size gives an empty value; the factor is written only for a
// borderless size.
class APaperValue : public AInvocationValue {
public:
    APaperValue(bool isCustom, PMRect const& paperRect, bool borderless, double borderlessScalingFactor);
};

// A custom parameter: order " int " min " " max, or order " points " min " "
// max with two decimals.
class ACustomPageSizeValue : public AStringValue {
public:
    ACustomPageSizeValue(long order, long minimum, long maximum);
    ACustomPageSizeValue(long order, double minimum, double maximum);
};

}  // namespace PPD

#endif
