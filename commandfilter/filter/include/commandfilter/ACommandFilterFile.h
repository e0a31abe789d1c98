// The command file of a command job: UTF-8 text whose first line contains
// "#CUPS-COMMAND"; every line (the first included) trimmed of blanks is a
// command, unless it is empty or begins with "#". Lines end at any Unicode
// line or paragraph separator, each on its own (CR LF is two ends).
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERFILE_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERFILE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A command file longer than this is not read (no commands).
inline constexpr std::size_t kCommandFileLargestSize = 1 << 20;

// The commands of the file's bytes; none for no data, bytes that are not
// UTF-8, fewer than two lines or no marker in the first line.
std::optional<std::vector<std::string>> ACommandFilterCommandsFromBytes(std::string_view bytes);

class ACommandFilterFile {
 public:
  // Reads `path`, or standard input when there is none.
  explicit ACommandFilterFile(std::optional<std::string> path) : path_(std::move(path)) {}
  // Read on the first call; a list once read is kept, none is asked again.
  const std::optional<std::vector<std::string>>& commands();

 private:
  std::optional<std::string> path_;
  std::optional<std::vector<std::string>> commands_;
};

#endif
