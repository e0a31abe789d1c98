// Reads the input as a command file and checks what every command must be:
// not empty, not a comment, without blanks at its ends or a line end inside,
// found again when the commands are written back as a file.
#include <commandfilter/ACommandFilterFile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto commands = ACommandFilterCommandsFromBytes(bytes);
  if (!commands) return 0;
  std::string again = "#CUPS-COMMAND\n";
  for (const std::string& command : *commands) {
    if (command.empty() || command[0] == '#' || command.front() == ' ' || command.back() == ' ' ||
        command.front() == '\t' || command.back() == '\t' || command.find_first_of("\n\r\v\f") != std::string::npos)
      std::abort();
    again += command + "\n";
  }
  const auto reread = ACommandFilterCommandsFromBytes(again);
  if (!reread || *reread != *commands) std::abort();
  return 0;
}
