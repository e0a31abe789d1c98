// The page arranger that CUPS runs before the driver (pdftopdf) tells the
// scheduler, not the driver, why it could not load a document, and hands the
// driver an empty stream. The scheduler keeps that line as the job's
// printer-state message: the reason is read back from there.
#ifndef RASTERJOB_ARRANGERFAILURE_H
#define RASTERJOB_ARRANGERFAILURE_H

#include <functional>
#include <optional>
#include <string>

// The reason of the arranger's "loadFilename failed: <spool file>: <reason>"
// line, without the spool file (at most 300 bytes); empty for any other
// message.
std::string ArrangerReason(std::string const& message);

// Asks `message` (the job's printer-state message; nothing when the
// scheduler did not answer) until it gives the arranger's reason: the
// scheduler may take the arranger's line a moment after the driver saw the
// stream end, and a busy one answers late. Asking ends without a reason once
// `milliseconds` have passed and the scheduler has answered twice, or after
// `mostMilliseconds` when it does not answer. Empty when no reason came.
std::string WaitForArrangerReason(std::function<std::optional<std::string>()> const& message, int milliseconds,
                                  int mostMilliseconds);

#endif
