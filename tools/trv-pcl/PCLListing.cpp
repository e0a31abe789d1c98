/*
 * Prints the events of a PCL stream as text lines. Commands go out at once, while the planes of a
 * row collect in planes_ until RowEnd prints them on one line and clears them for the next row.
 */
#include "PCLListing.h"

#include <cstdio>

namespace {

// The 32-bit multiplication is meant to wrap. Empty input gives the start value, 811c9dc5.
std::uint32_t Fnv1a(std::vector<std::uint8_t> const& bytes)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace

void PCLListing::Command(std::size_t offset, std::string const& text, std::size_t dataBytes)
{
    char head[32];
    std::snprintf(head, sizeof head, "%8zu  ", offset);
    out_ << head << text;
    if (dataBytes != 0)
        out_ << "  [" << dataBytes << " bytes]";
    out_ << "\n";
}

void PCLListing::PlaneRow(std::size_t, std::size_t, std::size_t plane, int method,
                          std::vector<std::uint8_t> const& bytes)
{
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", Fnv1a(bytes));
    planes_ += (planes_.empty() ? " plane " : ", plane ") + std::to_string(plane) + " m" + std::to_string(method) +
        " len " + std::to_string(bytes.size()) + " fnv1a " + hash;
}

void PCLListing::RowEnd(std::size_t page, std::size_t row)
{
    out_ << "          page " << page << " row " << row << ":" << planes_ << "\n";
    planes_.clear();
}

void PCLListing::PageEnd(std::size_t page, std::size_t rows)
{
    out_ << "          page " << page << " ends after " << rows << " rows\n";
    // Drops planes whose row never ended, so they do not show up in the next page's first row.
    planes_.clear();
}
