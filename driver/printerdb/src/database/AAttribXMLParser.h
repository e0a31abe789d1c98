// Private: reads one description file into a tree of AAttribute nodes,
// filtering by load type and load policy and collecting the "File" includes.
#ifndef PRINTERDB_AATTRIBXMLPARSER_H
#define PRINTERDB_AATTRIBXMLPARSER_H

#include <printerdb/LoadType.h>

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>

#include <vector>

class AAttribute;
class AAttribLoadPolicy;
class IAttributeMgr;

struct AttribLoadContext {
    LoadType loadType;
    AAttribLoadPolicy* policy;
    IAttributeMgr* manager;
};

class AAttribXMLParser {
public:
    // The file's document node (owned by the caller), or null when the reader
    // made none. `includes` receives the "File" values met, in document order.
    static AAttribute* Parse(AttribLoadContext const& context, trvutils::AUrl const& file, unsigned long fileIndex,
                             std::vector<trvutils::AQVString>& includes);
    // The same over bytes already in memory (`sourceName` is used in messages).
    static AAttribute* ParseData(AttribLoadContext const& context, void const* bytes, unsigned long length,
                                 trvutils::AQVString const& sourceName, unsigned long fileIndex,
                                 std::vector<trvutils::AQVString>& includes);
};

#endif
