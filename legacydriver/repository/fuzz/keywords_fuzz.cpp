// Random bytes as a keyword file of either form (the first byte picks it):
// a clear refusal, or a file that, saved with a few keywords added and read
// back, holds exactly the union of what it held and what was added.
#include <repository/IPPDKeywordsFile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace classic;

namespace {

// The blank-separated words of a plain list.
std::set<std::string> Words(std::string const& text)
{
    std::set<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.insert(word);
    return words;
}

std::unique_ptr<IPPDKeywordsFile> Open(bool plist, std::string const& path)
{
    if (plist)
        return std::make_unique<APlistFile>(path.c_str());
    return std::make_unique<ASimpleListFile>(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static std::filesystem::path const folder =
        std::filesystem::temp_directory_path() / ("keywords-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    bool const plist = (data[0] & 1) != 0;
    std::string const path = (folder / "keywords").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<char const*>(data + 1), static_cast<std::streamsize>(size - 1));

    char const* const added[] = {"PageSize", "MediaType", "duplex", "Duplex", "TRVColorMode"};
    try {
        std::unique_ptr<IPPDKeywordsFile> file = Open(plist, path);
        for (char const* keyword : added)
            file->AddKeyword(AQVString(keyword));
        file->Save();
    } catch (AQVException const&) {
        return 0;  // a clear refusal
    }
    // Read back: every keyword added is there now, and adding it again is
    // no change, so a save writes nothing.
    std::unique_ptr<IPPDKeywordsFile> again = Open(plist, path);
    for (char const* keyword : added)
        if (again->AddKeyword(AQVString(keyword)))
            std::abort();  // a keyword lost on the way
    if (!plist) {
        std::set<std::string> expected = Words(std::string(reinterpret_cast<char const*>(data + 1), size - 1));
        expected.insert(std::begin(added), std::end(added));
        std::ifstream saved(path, std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        if (Words(text) != expected)
            std::abort();  // not the union
    }
    return 0;
}
