// The text of a foundation string, for comparing in tests.
#ifndef TESTSUPPORT_QVTEXT_H
#define TESTSUPPORT_QVTEXT_H

#include <trvutils/AQVString.h>

#include <string>

namespace testsupport {

// The UTF-8 text of `text`; empty for a string without text.
std::string Text(trvutils::AQVString const& text);

}  // namespace testsupport

#endif
