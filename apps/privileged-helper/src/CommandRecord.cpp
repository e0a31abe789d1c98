/*
 * Turns the raw bytes of a record into a CommandRecord, or into nothing at the first rule that
 * fails. Sizes are settled before any field is read: first the declared total, then the size the
 * operation calls for, and only then the paths, so the readers below do no bounds checks of their
 * own. The rest maps operations to command-line arguments and back, so that the run that asks and
 * the run that performs can compare the same list.
 */
#include "privhelper/CommandRecord.h"

#include <cstring>
#include <utility>
#include <string_view>

namespace privhelper {

namespace {

// Copied with memcpy because the bytes need not be aligned for a 64-bit read. The caller has to
// make sure that eight bytes follow offset.
std::uint64_t ReadWord(std::span<std::uint8_t const> record, std::size_t offset)
{
    std::uint64_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// Well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF)
// without C0 or C1 control characters or DEL.
bool IsShowableText(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto const lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f) {
                return false;
            }
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // The leads 0xc0 and 0xc1 could only begin overlong forms, and those above 0xf4 only codes
        // past U+10FFFF, so they fall through to the refusal, as does a stray continuation byte.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1fu;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0fu;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (text.size() - at < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            auto const next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0u) != 0x80u) {
                return false;
            }
            // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
            code = code << 6 | (next & 0x3fu);
        }
        // Two-byte forms are already shortest by their lead. The bytes e0 80 af decode to 0x2f, a
        // slash in disguise, and are refused as below 0x800; c2 85 decodes to 0x85 and is refused
        // as a C1 control.
        bool const shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
        if (!shortest || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || (code >= 0x80 && code <= 0x9f)) {
            return false;
        }
        at += length;
    }
    return true;
}

// The zero-terminated absolute path of the field at offset, or nothing.
std::optional<std::string> ReadPath(std::span<std::uint8_t const> record, std::size_t offset)
{
    auto const* field = reinterpret_cast<char const*>(record.data() + offset);
    // The search stops at the field's end, so a path without a zero byte is refused instead of
    // running into the next field. The whole field has to lie inside the record.
    auto const* end = static_cast<char const*>(std::memchr(field, 0, kPathFieldSize));
    if (end == nullptr || end == field || field[0] != '/' ||
        !IsShowableText(std::string_view(field, static_cast<std::size_t>(end - field)))) {
        return std::nullopt;
    }
    return std::string(field, end);
}

}  // namespace

std::optional<CommandRecord> CheckCommandRecord(std::span<std::uint8_t const> record)
{
    // The lower bound comes first because both leading words are read from these 16 bytes.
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
        // Without this check the subtraction below could wrap around. A record of exactly 1048
        // bytes with length 0 passes and writes an empty file.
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

// The option words have to match those OperationForArgument accepts, since the privileged run
// checks its first argument there before it compares the whole list.
std::vector<std::string> PrivilegedArguments(CommandRecord const& record)
{
    if (record.operation == Operation::CopyFile) {
        return {"--copy-file", record.source, record.destination};
    }
    return {"--write-data", record.destination};
}

}  // namespace privhelper
