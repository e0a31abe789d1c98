// Small helpers of the query sources: paths with one more component, node
// subtrees as dictionaries and the job-settings server of a job query.
#ifndef PRINTERINFO_SRC_NODEHELPERS_H
#define PRINTERINFO_SRC_NODEHELPERS_H

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/IJobSettingsServer.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>

#include <memory>

// `base` (blank-separated) followed by the one component `name`.
inline AAttributePath Under(char const* base, trvutils::AQVString const& name)
{
    AAttributePath path(base);
    path.AddPathComponent(name);
    return path;
}

inline trvutils::ADictionary DictionaryOf(AAttribute* node)
{
    std::unique_ptr<trvutils::ADictionary> copy(node->CopyToDictionary());
    return *copy;
}

// The server a job query reads; a query without one is refused.
inline IJobSettingsServer& JobOf(IJobSettingsServer* jobSettings)
{
    if (jobSettings == nullptr)
        throw trvutils::AQVBadParameterException("No job settings given to a job query of the printer information");
    return *jobSettings;
}

#endif
