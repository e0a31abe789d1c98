// The AppleTalk records as the library would hand them over: the first byte
// picks a zone buffer (579 bytes and a count) or a run of name-binding
// tuples (104 bytes each); both are read whole, whatever their length bytes
// say, and the printers made from the tuples must carry their dictionary's
// texts.
#include <PrinterSelector/AppleTalk.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        std::uint8_t buffer[selector::kZoneBufferSize] = {};
        const int count = static_cast<int>(data[0]) * 4;
        std::memcpy(buffer, data + 1, std::min(size - 1, sizeof buffer));
        for (const std::string& name : selector::DecodeZoneBuffer(buffer, sizeof buffer, count)) {
            if (name.size() > selector::kNbpFieldSize)
                __builtin_trap();
        }
        return 0;
    }
    const std::size_t count = size / selector::kNbpTupleSize;
    std::vector<std::uint8_t> tuples(data, data + count * selector::kNbpTupleSize);
    for (const selector::PrinterDict& printer : selector::PrintersOfLookup(tuples.data(), count)) {
        if (!printer.Text("DeviceURI") || !printer.Text("UserFriendlyName") || !printer.Text("Model"))
            __builtin_trap();
    }
    return 0;
}
