// The address list that queues set up through the older printing system
// carry in their PPD file, as "*%XML:" comment lines: the text behind each
// marker up to the next marker, and behind the last one up to the end of
// its line, joined in order.
#ifndef BRANNOCK_PPDXMLLINES_H
#define BRANNOCK_PPDXMLLINES_H

#include <cstddef>
#include <string>

namespace brannock {

// False when the bytes hold no marker. Every search stays within `size`;
// the text is never longer than the bytes.
bool ExtractPPDXMLLines(const char* bytes, size_t size, std::string* text);

}  // namespace brannock

#endif
