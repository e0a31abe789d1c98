// The printer-description database as the driver sees it: loads the
// description files into one tree, answers path queries and keeps the path
// variables that links use.
#ifndef PRINTERDB_IATTRIBUTEMGR_H
#define PRINTERDB_IATTRIBUTEMGR_H

#include <printerdb/AAttributePath.h>
#include <printerdb/LoadType.h>

#include <trvutils/AQVString.h>

class AAttribute;
class AAttribLoadPolicy;

class IAttributeMgr {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IAttributeMgr() = default;

    // Loads the description files of `subFolder` below `rootPath` (or the one
    // file `subFolder` names) with their includes; replaces tree, variables
    // and the list of loaded files.
    virtual void Load(trvutils::AQVString const& rootPath, LoadType loadType, AAttribLoadPolicy& policy,
                      trvutils::AQVString const& subFolder) = 0;
    // The node at a path from the root, links followed, variables substituted.
    virtual AAttribute* GetAttribute(AAttributePath const& path) = 0;
    virtual void SetVariable(trvutils::AQVString const& name, trvutils::AQVString const& value) = 0;
    virtual bool GetVariable(trvutils::AQVString const& name, trvutils::AQVString& value) = 0;
    // Replaces a leading variable name (as stored) by its value.
    virtual bool ExpandPath(trvutils::AQVString& text) = 0;
    virtual trvutils::AQVString GetLoadedFile(unsigned long index) = 0;
    virtual unsigned long GetLoadedFileCount() = 0;
};

#endif
