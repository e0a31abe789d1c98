// The queue's defaults of the driver's own options (lpadmin -o
// OutputMode=best writes "*DefaultOutputMode: best" into the queue's PPD):
// the scheduler hands a filter only the options the job names, so a job
// that names none of these takes the queue's choice, as it would from a
// print dialog that shows the queue's defaults.
#ifndef QUEUEPPD_QUEUEDEFAULTS_H
#define QUEUEPPD_QUEUEDEFAULTS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

class PPDView;

// The options of the driver's job settings (page size, media type,
// quality, colour mode, colour profile) that the queue's PPD offers and the
// job does not name (`named` answers whether it does; a job names its page
// size by PageSize, media or PageRegion), each with the PPD's default
// choice, in that order. A default the PPD offers no choice of is left out.
std::vector<std::pair<std::string, std::string>> QueueDefaultsNotNamed(PPDView const& ppd,
                                                                       std::function<bool(char const*)> const& named);

#endif
