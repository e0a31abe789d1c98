/*
 * Checks which run mode CreateRunMode picks for a command line. Each row of the table holds the
 * words, program name included, and the role expected of them. HasRole turns the words into an
 * argc and argv pair, asks for the mode and judges it by its dynamic type.
 */
#include <platterline/ACUPSDriverMode.h>
#include <platterline/AExtraFilterRunMode.h>
#include <frontend/IFilterRunMode.h>
#include <platterline/RunModes.h>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

enum class Role { Raster, Driver, AutoSetup, CacheGenerator, KextGenerator };

// The role of the mode made for the command line; the raster filter mode is
// anything that is not one of the other four (it may refuse the command line).
bool HasRole(std::vector<std::string> words, Role expected)
{
    // The pointers lead into the strings of words, a by-value copy, so they are writable and stay
    // valid through the call. The closing null is not counted in argc; an empty list gives argc 0
    // and argv[0] null.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    IFilterRunMode* mode = CreateRunMode(static_cast<int>(words.size()), argv.data());
    // The type must be read before Release, while the object still exists. A null mode gives an
    // empty name, which matches none of the four named roles but still counts as Raster.
    std::string const name = mode != nullptr ? typeid(*mode).name() : "";
    bool const extra = dynamic_cast<AExtraFilterRunMode*>(mode) != nullptr;
    if (mode != nullptr)
        mode->Release();
    switch (expected) {
    case Role::Raster:
        return !extra;
    case Role::Driver:
        return name.find("ACUPSDriverMode") != std::string::npos;
    case Role::AutoSetup:
        return name.find("AAutoSetupToolMode") != std::string::npos;
    case Role::CacheGenerator:
        return name.find("AJobSettingsCacheGeneratorMode") != std::string::npos;
    case Role::KextGenerator:
        return name.find("AKextGeneratorMode") != std::string::npos;
    }
    return false;
}

}  // namespace

TEST(CreateRunMode, DecisionTable)
{
    struct Row {
        std::vector<std::string> words;
        Role role;
    };
    // Word count matters as much as the words: "kextGen" needs four in all, and with three falls
    // to AutoSetup. So do the other unmatched rows of three or four words, such as "CAT", while
    // unmatched shorter or longer ones go to Raster.
    Row const rows[] = {
        {{"Platterline", "jsCacheGenerator"}, Role::CacheGenerator},
        {{"Platterline", "jsCacheGenerator", "a", "b", "c", "d", "e"}, Role::CacheGenerator},
        {{"Platterline", "kextGen", "class", "file.plist"}, Role::KextGenerator},
        {{"Platterline", "kextGen", "class"}, Role::AutoSetup},
        {{"Platterline", "usb://x", "/tmp/p.ppd", "id"}, Role::AutoSetup},
        {{"Platterline", "cat", "QVPlatterline://M", "x"}, Role::AutoSetup},
        {{"Platterline", "cat", "QVPlatterline://M"}, Role::Driver},
        {{"Platterline", "cat_all", "QVPlatterline://M"}, Role::Driver},
        {{"Platterline", "CAT", "QVPlatterline://M"}, Role::AutoSetup},
        {{"Platterline", "list", "more"}, Role::AutoSetup},
        {{"Platterline", "list"}, Role::Driver},
        {{"Platterline", "List"}, Role::Raster},
        {{"Platterline"}, Role::Raster},
        {{}, Role::Raster},
        {{"Platterline", "list", "a", "b", "c"}, Role::Raster},
        {{"Platterline", "1", "user", "title", "1", "", "/tmp/f.pdf"}, Role::Raster},
    };
    for (Row const& row : rows) {
        std::string line;
        for (std::string const& word : row.words)
            line += word + " ";
        EXPECT_TRUE(HasRole(row.words, row.role)) << line;
    }
}
