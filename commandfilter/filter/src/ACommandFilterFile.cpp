/*
 * Reads a CUPS command file, or standard input when no path is given, and reduces it to a list of
 * trimmed command lines. The bytes are checked for size and decoded to code points first, so that
 * Unicode line ends and blanks can be recognised, and the kept lines are encoded back to UTF-8.
 * The file object stores the list once parsing succeeds.
 */
#include <commandfilter/ACommandFilterFile.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMarker = "#CUPS-COMMAND";

// Decodes well-formed UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF); false otherwise.
bool DecodeUTF8(std::string_view bytes, std::u32string& out) {
  out.clear();
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    char32_t c;
    std::size_t more;
    char32_t least;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // Each lead byte sets the payload bits, the number of continuation bytes and the least value
      // that needs this length. C0 80 decodes to 0, below 0x80, and is refused as overlong.
      c = lead & 0x1F, more = 1, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F, more = 2, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07, more = 3, least = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - i - 1 < more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Six bits are added per continuation byte: E2 80 A8 goes from 0x2 to 0x80 to 0x2028, a line
      // separator.
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += more + 1;
  }
  return true;
}

void EncodeUTF8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// CR and LF each end a line, so a CR LF pair leaves an empty line between them, which is dropped
// later with the other empty commands.
bool IsLineEnd(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The character tabulation and the Unicode space separators.
bool IsBlank(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string Trimmed(std::u32string_view line) {
  std::size_t begin = 0, end = line.size();
  while (begin < end && IsBlank(line[begin]))
    ++begin;
  while (end > begin && IsBlank(line[end - 1]))
    --end;
  std::string text;
  for (std::size_t i = begin; i < end; ++i)
    EncodeUTF8(line[i], text);
  return text;
}

}  // namespace

// No value means the bytes are not an acceptable command file; an empty list means they are, but
// hold no commands.
std::optional<std::vector<std::string>> ACommandFilterCommandsFromBytes(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kCommandFileLargestSize) return std::nullopt;
  std::u32string text;
  if (!DecodeUTF8(bytes, text)) return std::nullopt;
  std::vector<std::u32string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLineEnd(text[i])) continue;
    lines.emplace_back(text.data() + start, i - start);
    start = i + 1;
  }
  // The text after the last line end counts as a line even when empty. "#CUPS-COMMAND" plus a
  // newline therefore gives two lines and passes the next check, while the marker without a
  // newline gives one and is refused.
  lines.emplace_back(text.data() + start, text.size() - start);
  if (lines.size() < 2) return std::nullopt;
  std::string first;
  for (char32_t c : lines[0])
    EncodeUTF8(c, first);
  if (first.find(kMarker) == std::string::npos) return std::nullopt;
  std::vector<std::string> commands;
  for (std::u32string_view line : lines) {
    std::string command = Trimmed(line);
    if (command.empty() || command[0] == '#') continue;
    commands.push_back(std::move(command));
  }
  return commands;
}

const std::optional<std::vector<std::string>>& ACommandFilterFile::commands() {
  if (commands_) return commands_;
  // Without a path, descriptor 0 is read. It was not opened here, so it is not closed below
  // either.
  const int fd = path_ ? ::open(path_->c_str(), O_RDONLY | O_CLOEXEC) : 0;
  if (fd < 0) return commands_;
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // One byte past the largest size tells a file that is too long.
    if (bytes.size() > kCommandFileLargestSize) break;
  }
  if (path_) ::close(fd);
  commands_ = ACommandFilterCommandsFromBytes(bytes);
  return commands_;
}
