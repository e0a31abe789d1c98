// Small helpers of the query sources: paths with one more component and
// node subtrees as dictionaries.
#ifndef PRINTERINFO_SRC_NODEHELPERS_H
#define PRINTERINFO_SRC_NODEHELPERS_H

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <trvutils/ADictionary.h>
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

#endif
