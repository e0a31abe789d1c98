/*
 * Chooses the run mode from the argument count and the first word. The count includes the program
 * name, so a CUPS filter call with five or six arguments arrives as 6 or 7 and falls to the raster
 * filter.
 */
#include <platterline/RunModes.h>

#include <cstring>

namespace {

bool Is(char const* word, char const* expected)
{
    return word != nullptr && std::strcmp(word, expected) == 0;
}

}  // namespace

IFilterRunMode* CreateRunMode(int argc, char** argv)
{
    char const* word = argc >= 2 && argv != nullptr ? argv[1] : nullptr;
    // Tested before the switch, so this word wins at any argument count.
    if (argc >= 2 && Is(word, "jsCacheGenerator"))
        return CreateJobSettingsCacheGeneratorMode(argc, argv);
    switch (argc) {
    case 4:
        return Is(word, "kextGen") ? CreateKextGeneratorMode(argc, argv) : CreateAutoSetupToolMode(argc, argv);
    case 3:
        // Three or four arguments without a known word mean the auto-setup tool.
        return Is(word, "cat") || Is(word, "cat_all") ? CreateCUPSDriverMode(argc, argv)
                                                      : CreateAutoSetupToolMode(argc, argv);
    case 2:
        return Is(word, "list") ? CreateCUPSDriverMode(argc, argv) : CreateRasterFilterMode(argc, argv);
    default:
        return CreateRasterFilterMode(argc, argv);
    }
}
