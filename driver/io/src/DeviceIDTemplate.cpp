/*
 * Expands a template in one pass from left to right, copying plain characters and replacing the
 * few accepted conversions. With the text "M", "100%% MDL:%@;" becomes "100% MDL:M;". The inserted
 * text is not scanned again, so a percent sign inside it stays as it is.
 */
#include "DeviceIDTemplate.h"

#include <trvutils/AQVException.h>

using trvutils::AQVString;

AQVString FormatDeviceIDTemplate(AQVString const& format, AQVString const& text)
{
    AQVString result("");
    unsigned long long const length = format.GetLength();
    // Reads past the end give 0, which matches no conversion, so a lone "%" at the end of the
    // template reaches the throw.
    auto at = [&](unsigned long long k) -> unsigned short { return k < length ? format.GetCharacter(k) : 0; };
    for (unsigned long long i = 0; i < length; ++i) {
        unsigned short const c = format.GetCharacter(i);
        if (c != '%') {
            result.Append(c);
        } else if (at(i + 1) == '%') {
            result.Append(static_cast<unsigned short>('%'));
            i += 1;
        } else if (at(i + 1) == '@') {
            result.Append(text);
            i += 1;
        } else if (at(i + 1) == '1' && at(i + 2) == '$' && at(i + 3) == '@') {
            result.Append(text);
            i += 3;
        } else {
            throw trvutils::AQVBadParameterException("Unsupported conversion in device-id-template");
        }
    }
    return result;
}
