/*
 * Stores a graph element's data as a std::any and hands it back by value.
 */
#include <jobsettings/AGraphElement.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AGraphElement::~AGraphElement() = default;

void AGraphElement::SetData(std::any const& data)
{
    data_ = data;
}

std::any AGraphElement::GetData() const
{
    return data_;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
