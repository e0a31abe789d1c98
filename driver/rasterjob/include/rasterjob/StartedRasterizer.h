// The rasterizer the start program started before it ran the driver program
// in its own process (exec): the rasterizer is the driver's child, its raster
// arrives on the driver's standard input. The record says what the driver
// needs to take it over; the start program writes it to a descriptor named
// on the driver's command line by "--started-rasterizer=FD" before the
// filter's own arguments.
#ifndef RASTERJOB_STARTEDRASTERIZER_H
#define RASTERJOB_STARTEDRASTERIZER_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct StartedRasterizer {
    int pid = 0;
    int errorFd = -1;              // the read end of the rasterizer's standard error
    std::vector<int> heldSignals;  // blocked by the start program; unblocked once taken over
    std::string dataFile;          // the job's print data, kept in a temporary file
    std::string jobPPDPath;        // the job's copy of the PPD; empty when it reads the queue's
    std::string jobPPDText;
    std::string launch;  // program, arguments, environment and PPD copy (ARasterizer::DescribeLaunch)
};

inline constexpr char kStartedRasterizerWord[] = "--started-rasterizer=";
// The record is never larger: two PPDs and the rest.
inline constexpr std::size_t kMaxStartedRasterizerBytes = (33u << 20);

std::string WriteStartedRasterizer(StartedRasterizer const& started);
// The record of these bytes; none, with `error` saying why, when they are no
// complete record (fields in order, lengths within the bytes).
std::optional<StartedRasterizer> ParseStartedRasterizer(std::string const& bytes, std::string& error);
// Reads the descriptor from its start (at most kMaxStartedRasterizerBytes)
// and parses it.
std::optional<StartedRasterizer> ReadStartedRasterizer(int fd, std::string& error);

#endif
