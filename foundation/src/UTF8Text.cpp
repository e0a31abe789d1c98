/*
 * Copies a text's UTF-8 bytes into a std::string, empty when GetUTF8String() answers null.
 */
#include <trvutils/UTF8Text.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

std::string UTF8Text(AQVString const& text)
{
    char const* bytes = text.GetUTF8String();
    return bytes != nullptr ? bytes : std::string();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
