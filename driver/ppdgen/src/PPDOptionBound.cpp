#include "PPDOptionBound.h"

#include "PPDReport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace PPDGeneration {

namespace {

bool OpensOption(char const* line, std::size_t length)
{
    auto startsWith = [&](char const* prefix) {
        std::size_t const n = std::strlen(prefix);
        return length >= n && std::memcmp(line, prefix, n) == 0;
    };
    return startsWith("*OpenUI") || startsWith("*JCLOpenUI");
}

}  // namespace

bool PPDOptionsWithinBound(char const* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return true;
    // Lines are looked at by their first bytes only: a long line is read
    // on in pieces that are not the start of a line.
    char buffer[256];
    std::uint64_t options = 0;
    bool lineStart = true;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::size_t const length = std::strlen(buffer);
        if (lineStart && OpensOption(buffer, length) && ++options > kMaxPPDOptions)
            break;
        lineStart = length != 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r');
    }
    std::fclose(file);
    if (options <= kMaxPPDOptions)
        return true;
    ReportPPDProblem(std::string("PPD \"") + path + "\" has more than " + std::to_string(kMaxPPDOptions) +
                     " options: refused\n");
    return false;
}

}  // namespace PPDGeneration
