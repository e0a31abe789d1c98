// libcups finds each option of a PPD it reads by looking through the options
// read before it: its time grows with the square of the options. A file
// with more options than any printer has is refused before libcups reads it.
#ifndef PPDGEN_PPDOPTIONBOUND_H
#define PPDGEN_PPDOPTIONBOUND_H

#include <cstdint>

namespace PPDGeneration {

// No printer description comes near it (the disc printer's has a few dozen).
constexpr std::uint64_t kMaxPPDOptions = 4096;

// True when the file at path opens no more than kMaxPPDOptions options
// (statements "*OpenUI" and "*JCLOpenUI" at the start of a line), or cannot
// be read (libcups then says why); otherwise reports the file as a PPD
// problem and answers false.
bool PPDOptionsWithinBound(char const* path);

}  // namespace PPDGeneration

#endif
