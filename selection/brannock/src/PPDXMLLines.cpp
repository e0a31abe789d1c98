/*
 * Collects the text behind each marker of a PPD file by searching from one marker to the next,
 * then hands the pieces back joined in one string.
 */
#include "PPDXMLLines.h"

#include <string_view>

namespace brannock {

bool ExtractPPDXMLLines(const char* bytes, size_t size, std::string* text) {
  constexpr std::string_view kMarker = "*%XML:";
  std::string_view file(bytes, size);
  size_t at = file.find(kMarker);
  if (at == std::string_view::npos) return false;
  // Cleared only once a marker is found, so a false answer leaves the caller's string untouched.
  text->clear();
  while (at != std::string_view::npos) {
    size_t start = at + kMarker.size();
    size_t next = file.find(kMarker, start);
    if (next == std::string_view::npos) {
      size_t end = file.find('\n', start);
      text->append(file.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    } else {
      text->append(file.substr(start, next - start));
    }
    at = next;
  }
  return true;
}

}  // namespace brannock
