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
    std::string masterPPDPath;     // the queue's PPD the start program read ("PPD")
    std::string masterPPDText;     // its bytes as read then (empty: the driver reads the file itself)
    std::string jobPPDPath;        // the job's copy of the PPD; empty when it reads the queue's
    std::string jobPPDText;
    std::string launch;  // program, arguments, environment and PPD copy (ARasterizer::DescribeLaunch)
    // The job's ring as the scheduler holds it (AJob::GetCollectionAttribute
    // of TRVClippingDiameters), asked by the start program when the job's
    // options have none: the job then asks no more. Empty when it has none.
    std::string ringAtScheduler;
};

inline constexpr char kStartedRasterizerWord[] = "--started-rasterizer=";
// No PPD text of the record is larger (a PPD is far smaller), and the whole
// record never is larger than three of them (the queue's PPD, the job's copy
// and the copy in the launch description) and the rest.
inline constexpr std::size_t kMaxStartedRasterizerPPDBytes = (16u << 20);
inline constexpr std::size_t kMaxStartedRasterizerBytes = 3 * kMaxStartedRasterizerPPDBytes + (1u << 20);

std::string WriteStartedRasterizer(StartedRasterizer const& started);
// The record of these bytes; none, with `error` saying why, when they are no
// complete record (fields in order, lengths within the bytes, no PPD text
// over kMaxStartedRasterizerPPDBytes, a queue PPD's bytes only with its path).
std::optional<StartedRasterizer> ParseStartedRasterizer(std::string const& bytes, std::string& error);
// Reads the descriptor from its start (at most kMaxStartedRasterizerBytes)
// and parses it.
std::optional<StartedRasterizer> ReadStartedRasterizer(int fd, std::string& error);

#endif
