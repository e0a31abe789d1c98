#include "testsupport/QVText.h"

namespace testsupport {

std::string Text(trvutils::AQVString const& text)
{
    char const* bytes = text.GetUTF8String();
    return bytes != nullptr ? bytes : "";
}

}  // namespace testsupport
