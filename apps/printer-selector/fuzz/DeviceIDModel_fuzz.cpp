// The model of a printer module's device-ID text: whatever the bytes, the
// answer is a piece of the text that follows "MODEL:" and holds no ";".
#include <PrinterSelector/DriverModules.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> model = selector::ModelOfDeviceID(text);
    const std::size_t at = text.find("MODEL:");
    if (model.has_value() != (at != std::string_view::npos))
        std::abort();
    if (model && (model->find(';') != std::string::npos || text.substr(at + 6).substr(0, model->size()) != *model))
        std::abort();
    return 0;
}
