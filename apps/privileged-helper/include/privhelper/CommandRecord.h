// The command record a caller hands the privileged helper on its standard
// input, after the 32-byte authorization form:
//   0     u64  total size of the record, this field included
//   8     u64  operation: 0 copy a file, 1 write data
//   16    1024 copy: source path; write: destination path (zero-terminated)
//   1040  1024 copy: destination path (zero-terminated)
//   1040  u64  write: data length n, followed by the n bytes at 1048
// Integers are in the machine's byte order. A copy record is exactly 2064
// bytes, a write record exactly 1048 + n; each path field holds a zero byte
// and an absolute path in UTF-8 without control characters (the paths are
// shown to whoever authorizes the run, as they are). Anything else is
// refused before any byte past the record's end could be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace privhelper {

enum class Operation : std::uint64_t { CopyFile = 0, WriteData = 1 };

inline constexpr std::size_t kAuthorizationFormSize = 32;
inline constexpr std::size_t kPathFieldSize = 1024;
inline constexpr std::size_t kCopyRecordSize = 16 + 2 * kPathFieldSize;
inline constexpr std::size_t kWriteHeaderSize = 16 + kPathFieldSize + 8;
// The largest record read: what the helper holds in memory at once.
inline constexpr std::size_t kMaxRecordSize = 64u << 20;

// A checked record. For a copy, `source` and `destination`; for a write,
// `destination` and `data`, which points into the record it was read from.
struct CommandRecord {
    Operation operation = Operation::CopyFile;
    std::string source;
    std::string destination;
    std::span<std::uint8_t const> data;
};

// The record checked whole, or nothing when any rule above fails.
std::optional<CommandRecord> CheckCommandRecord(std::span<std::uint8_t const> record);

// The operation named by the privileged run's first argument
// ("--copy-file", "--write-data"), or nothing.
std::optional<Operation> OperationForArgument(std::string_view argument);

// The arguments of the run pkexec starts for the record: the operation's,
// then the paths the record names ("--copy-file" source destination,
// "--write-data" destination), which pkexec shows in its prompt. That run
// performs a record only when its arguments are exactly these.
std::vector<std::string> PrivilegedArguments(CommandRecord const& record);

}  // namespace privhelper
