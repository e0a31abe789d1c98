// The listing of trv-pcl: one line per command (offset, command, data
// bytes), one per decoded row (each plane's method, length and FNV-1a
// checksum) and one per page.
#ifndef TRV_PCL_PCLLISTING_H
#define TRV_PCL_PCLLISTING_H

#include "PCLStream.h"

#include <ostream>

class PCLListing : public IPCLStreamVisitor {
public:
    explicit PCLListing(std::ostream& out) : out_(out) {}
    void Command(std::size_t offset, std::string const& text, std::size_t dataBytes) override;
    void PlaneRow(std::size_t page, std::size_t row, std::size_t plane, int method,
                  std::vector<std::uint8_t> const& bytes) override;
    void RowEnd(std::size_t page, std::size_t row) override;
    void PageEnd(std::size_t page, std::size_t rows) override;

private:
    std::ostream& out_;
    std::string planes_;  // the row's planes so far
};

#endif
