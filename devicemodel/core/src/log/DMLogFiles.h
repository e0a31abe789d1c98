// Private: where the log's files lie.
#ifndef TRV_DEVICEMODEL_CORE_DMLOGFILES_H
#define TRV_DEVICEMODEL_CORE_DMLOGFILES_H

#include <string>

namespace dmcore {
// The root of the log folder: TRV_DEVICEMODEL_ROOT, read once; "" for "/".
const std::string& Root();
// <root>/var/log/qvio/DMFLogLevel
const std::string& LevelFilePath();
// <root>/var/log/qvio/DMF_<process name>.log
std::string ProcessLogFilePath();
}  // namespace dmcore

#endif
