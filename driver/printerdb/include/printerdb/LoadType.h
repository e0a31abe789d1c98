// How much of the description files a load keeps.
#ifndef PRINTERDB_LOADTYPE_H
#define PRINTERDB_LOADTYPE_H

enum LoadType : int {
    kLoadTypeFull = 0,       // everything
    kLoadTypeDiscovery = 1,  // only what "NeededForDiscovery" marks
};

#endif
