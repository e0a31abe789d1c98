#include "privhelper/CommandRecord.h"

#include <cstring>
#include <utility>
#include <string_view>

namespace privhelper {

namespace {

std::uint64_t ReadWord(std::span<std::uint8_t const> record, std::size_t offset)
{
    std::uint64_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The zero-terminated absolute path of the field at offset, or nothing.
std::optional<std::string> ReadPath(std::span<std::uint8_t const> record, std::size_t offset)
{
    auto const* field = reinterpret_cast<char const*>(record.data() + offset);
    auto const* end = static_cast<char const*>(std::memchr(field, 0, kPathFieldSize));
    if (end == nullptr || end == field || field[0] != '/') {
        return std::nullopt;
    }
    return std::string(field, end);
}

}  // namespace

std::optional<CommandRecord> CheckCommandRecord(std::span<std::uint8_t const> record)
{
    if (record.size() < 16 || record.size() > kMaxRecordSize || ReadWord(record, 0) != record.size()) {
        return std::nullopt;
    }
    CommandRecord checked;
    std::uint64_t const operation = ReadWord(record, 8);
    if (operation == static_cast<std::uint64_t>(Operation::CopyFile)) {
        if (record.size() != kCopyRecordSize) {
            return std::nullopt;
        }
        auto source = ReadPath(record, 16);
        auto destination = ReadPath(record, 16 + kPathFieldSize);
        if (!source || !destination) {
            return std::nullopt;
        }
        checked.operation = Operation::CopyFile;
        checked.source = std::move(*source);
        checked.destination = std::move(*destination);
        return checked;
    }
    if (operation == static_cast<std::uint64_t>(Operation::WriteData)) {
        if (record.size() < kWriteHeaderSize) {
            return std::nullopt;
        }
        // Compared against what follows the header, so that no n overflows.
        std::uint64_t const length = ReadWord(record, 16 + kPathFieldSize);
        if (length != record.size() - kWriteHeaderSize) {
            return std::nullopt;
        }
        auto destination = ReadPath(record, 16);
        if (!destination) {
            return std::nullopt;
        }
        checked.operation = Operation::WriteData;
        checked.destination = std::move(*destination);
        checked.data = record.subspan(kWriteHeaderSize);
        return checked;
    }
    return std::nullopt;
}

std::optional<Operation> OperationForArgument(std::string_view argument)
{
    if (argument == "--copy-file") {
        return Operation::CopyFile;
    }
    if (argument == "--write-data") {
        return Operation::WriteData;
    }
    return std::nullopt;
}

char const* ArgumentForOperation(Operation operation)
{
    return operation == Operation::CopyFile ? "--copy-file" : "--write-data";
}

}  // namespace privhelper
