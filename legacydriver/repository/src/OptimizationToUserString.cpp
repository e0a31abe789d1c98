// The English text of an optimisation setting's value.
#include <repository/AGenerator.h>

#include <legacyutility/SettingEnums.h>

#include <string>

namespace PPD {

using namespace classic;

AQVString OptimizationToUserString(ASettingValue const& value)
{
    std::int32_t const number = variant_cast<OptimizationOptions>(value);
    // The row of the enumerator, found by position; a number the table has
    // no row for is shown as itself.
    if (number >= 0 && static_cast<std::size_t>(number) < kOptimizationOptionsStringCount)
        return AQVString(kOptimizationOptionsStrings[number].text, AQVString::GetDefaultEncoding(),
                         kQVStringCategoryImmutable);
    return AQVString(std::to_string(number).c_str());
}

}  // namespace PPD
