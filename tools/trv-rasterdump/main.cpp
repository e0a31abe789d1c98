// trv-rasterdump [FILE]: decodes the raster rows of a printer command
// stream (standard input without FILE) and prints one line per row.
#include "RasterDump.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    // Too many arguments exit with 2, a request for help with 0.
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::cerr << "usage: trv-rasterdump [FILE]\n";
        return argc > 2 ? 2 : 0;
    }
    // The whole stream is held in memory because the reader works on one block with offsets.
    std::vector<std::uint8_t> data;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "trv-rasterdump: cannot open " << argv[1] << "\n";
            return 1;
        }
        // Stream-buffer iterators keep whitespace bytes, which formatted reading would skip.
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::string error;
    if (!DumpRasterRows(data.data(), data.size(), std::cout, error)) {
        // Rows decoded before the failure are pushed out first, so they precede the error message.
        std::cout.flush();
        std::cerr << "trv-rasterdump: " << error << "\n";
        return 1;
    }
    return 0;
}
