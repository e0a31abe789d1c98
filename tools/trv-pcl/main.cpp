// trv-pcl [--png PREFIX] [FILE]: lists the commands of a printer command
// stream (standard input without FILE) with their offsets and data bytes,
// decodes every row of every plane, and with --png writes one picture per
// page and plane (PREFIX-page<P>-plane<K>.png); a page without ink is a
// white picture. A malformed or cut stream: the lines and pictures before
// the fault, the reason with its offset, exit 1.
#include "PCLListing.h"
#include "PCLPictures.h"
#include "PCLStream.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage(int status)
{
    (status == 0 ? std::cout : std::cerr) << "usage: trv-pcl [--png PREFIX] [FILE]\n";
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string prefix;
    char const* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return Usage(0);
        if (std::strcmp(argv[i], "--png") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Usage(2);
            prefix = argv[++i];
        } else if (file == nullptr) {
            file = argv[i];
        } else {
            return Usage(2);
        }
    }

    std::vector<std::uint8_t> data;
    if (file != nullptr && std::strcmp(file, "-") != 0) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "trv-pcl: cannot open " << file << "\n";
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }

    PCLListing listing(std::cout);
    std::string error;
    // With pictures, the listing is made by their first pass.
    bool const ok = prefix.empty() ? ReadPCLStream(data.data(), data.size(), listing, error)
                                   : WritePCLPictures(data.data(), data.size(), prefix, error, &listing);
    std::cout.flush();
    if (!ok) {
        // The stream ends inside a command: a cut stream (a job that was
        // stopped, a recording that ended).
        bool const cut =
            error.find("cut short") != std::string::npos || error.find("at the end of the stream") != std::string::npos;
        std::cerr << "trv-pcl: " << (cut ? "the stream is cut: " : "") << error
                  << (cut ? " (listed and drawn up to there)" : "") << "\n";
        return 1;
    }
    return 0;
}
