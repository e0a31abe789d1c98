/*
 * Puts strings on a stream as UTF-8 and holds small helpers for texts of several lines.
 */
#include <ppdmodel/PPDOutput.h>

#include "PPDSyntax.h"

#include <cstring>

namespace PPD {

std::ostream& operator<<(std::ostream& out, AQVString const& text)
{
    char const* bytes = nullptr;
    // A throw and a null result both lead to the marker text, so one bad string does not stop the
    // output.
    try {
        bytes = text.GetUTF8String();
    } catch (...) {
        bytes = nullptr;
    }
    if (bytes == nullptr)
        return out << "<<<String contains invalid characters>>>";
    return out.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
}

bool IsMultiLine(AQVString const& text)
{
    return text.Find(static_cast<unsigned short>('\n'), 0, true, false) >= 0;
}

std::ostream& WriteEndMarker(std::ostream& out)
{
    return out << PPDSyntax::Get().endMarker;
}

}  // namespace PPD
