// Code-name maps of a printer-information object: render-mode products,
// product types, render-mode media and media types to their integer codes,
// each built on first use and kept.
#ifndef PRINTERINFO_APRINTERINFOMAPS_H
#define PRINTERINFO_APRINTERINFOMAPS_H

#include <trvutils/AQVString.h>

#include <map>
#include <memory>

class APrinterInfoMaps {
public:
    enum MapType : int {
        kRMProductMap = 0,
        kProductTypeMap = 1,
        kRMMediaMap = 2,
        kMediaTypeMap = 3,
    };
    using CodeMap = std::map<trvutils::AQVString, int>;

    APrinterInfoMaps() = default;
    virtual ~APrinterInfoMaps() = default;

    CodeMap const& GetMap(MapType type);
    // The code of a name; AQVNotFoundException
    // "EXCEPTION. The key [name] is not found." when the map lacks it.
    static int GetCode(CodeMap const& map, trvutils::AQVString const& name);

    int GetRMProductCode(trvutils::AQVString const& name) { return GetCode(GetMap(kRMProductMap), name); }
    int GetProductTypeCode(trvutils::AQVString const& name) { return GetCode(GetMap(kProductTypeMap), name); }
    int GetRMMediaCode(trvutils::AQVString const& name) { return GetCode(GetMap(kRMMediaMap), name); }
    int GetMediaTypeCode(trvutils::AQVString const& name) { return GetCode(GetMap(kMediaTypeMap), name); }

private:
    std::unique_ptr<CodeMap> maps_[4];
};

#endif
