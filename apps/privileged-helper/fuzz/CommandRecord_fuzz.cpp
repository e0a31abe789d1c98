// The helper's record check: whatever arrives, an accepted record lies
// whole inside the input, with zero-free absolute paths of at most 1023
// bytes without control characters, and its data at the end of the record.
#include "privhelper/CommandRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace privhelper;
    std::span<std::uint8_t const> const input(data, size);
    auto record = CheckCommandRecord(input);
    if (!record) {
        return 0;
    }
    std::uint64_t declared = 0;
    std::memcpy(&declared, data, sizeof declared);
    auto goodPath = [](std::string const& path) {
        return !path.empty() && path[0] == '/' && path.size() < kPathFieldSize &&
            std::none_of(path.begin(), path.end(), [](char c) { return c >= 0 && (c < 0x20 || c == 0x7f); });
    };
    bool sound = declared == size && goodPath(record->destination);
    if (record->operation == Operation::CopyFile) {
        sound = sound && size == kCopyRecordSize && goodPath(record->source) && record->data.empty();
    } else {
        sound =
            sound && record->data.data() == data + kWriteHeaderSize && kWriteHeaderSize + record->data.size() == size;
    }
    if (!sound) {
        std::abort();
    }
    return 0;
}
