// The optimisation option's English choice texts.
#include <repository/AGenerator.h>

#include <string>

namespace PPD {

using namespace classic;

// The library has no text table for the optimisation values: each is shown
// by its number.
AQVString OptimizationToUserString(ASettingValue const& value)
{
    return AQVString(std::to_string(static_cast<std::int32_t>(variant_cast<OptimizationOptions>(value))).c_str());
}

}  // namespace PPD
