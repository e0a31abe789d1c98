// Fuzz target for the job-dictionary container: each input line "key=value"
// becomes a job option (a value starting with '#' becomes a number), then
// every rule is read and the page-range counter runs on every value.
#include "ContainerModel.h"

#include <printerdb/AJobDictionarySettingsContainer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

using namespace containers_test;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const input(reinterpret_cast<char const*>(data), size);
    Options options;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::string const line = input.substr(start, end - start);
        start = end + 1;
        std::size_t const equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string const key = line.substr(0, equals);
        std::string const value = line.substr(equals + 1);
        // Option texts reach the container as CF strings: a line that is not
        // UTF-8 cannot become one and is skipped.
        try {
            if (!value.empty() && value[0] == '#') {
                options.Number(key.c_str(), std::atoi(value.c_str() + 1));
            } else {
                options.Text(key.c_str(), value.c_str());
                CountPageRanges(trv::AQVString(value.c_str()), 100);
            }
        } catch (std::exception const&) {
            continue;
        }
    }
    AJobDictionarySettingsContainer* container = AJobDictionarySettingsContainer::Create(options.Get());
    if (container == nullptr) {
        return 0;
    }
    {
        Model model;
        char const* const names[] = {"QVDuplex",          "QVTumbleMode",       "QVBindingMode", "QVPrintOrientation",
                                     "QVPageOrientation", "QVManualBorderless", "QVMirrorFlip",  "QVPaperType",
                                     "QVPaperInfo",       "QVPhysicalPaperSize"};
        for (char const* name : names) {
            trv::ISetting* setting = model.Strings(name, {"true", "false", "duplex", "tablet", "landscape"});
            Take(container->GetSettingValue(*setting));
            container->ContainsSetting(*setting);
        }
        trv::ISetting* sides = model.Add("QVTotalSidesImaged", "AIntegerValue", {});
        Take(container->GetSettingValue(*sides));
        int mode = 0;
        container->GetDuplexMode(mode);
    }
    container->Release();
    return 0;
}
