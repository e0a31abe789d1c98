/*
 * Converts an AQVString to a UTF-8 std::string for tests.
 */
#include "testsupport/QVText.h"

#include <trvutils/UTF8Text.h>

namespace testsupport {

std::string Text(trvutils::AQVString const& text)
{
    return trvutils::UTF8Text(text);
}

}  // namespace testsupport
