/*
 * Translates symbolic names into integer codes by means of four constant tables. GetMap turns the
 * table for a requested type into a CodeMap on first use and keeps it in the object; GetCode then
 * looks a name up in whichever map it is handed. A caller therefore fetches the map first and
 * passes it on. The translation runs one way only, since several names share a code.
 */
#include <printerinfo/APrinterInfoMaps.h>

#include <trvutils/AQVException.h>

#include <string>

using trvutils::AQVString;

namespace {

struct Row {
    char const* name;
    int code;
};

// Row order does not affect lookups, as each row carries its own code: kRMSylvane comes first yet
// gives 11.
Row const kRMProducts[] = {
    {"kRMSylvane", 11},   {"kRMYordel", 12},  {"kRMDask", 13},   {"kRMWrexel", 1},    {"kRMNimbrook", 4},
    {"kRMTernorMLK", 10}, {"kRMCorbelle", 9}, {"kRMPrevel", 2},  {"kRMOrsten", 3},    {"kRMOrstenPlus", 6},
    {"kRMDunscar", 8},    {"kRMNallow", 7},   {"kRMEbberly", 5}, {"kRMSylvane2", 14}, {"kRMCorvel", 15},
};

Row const kProductTypes[] = {
    {"kQVMorwen", 0},     {"kQVPlessik", 1},     {"kQVDrimmel", 2},    {"kQVVenmark", 3},
    {"kQVPibbet", 4},     {"kQVOblin", 5},       {"kQVOPCKessrow", 6}, {"kQVTPCKessrow", 7},
    {"kQVSturnel", 8},    {"kQVJaskett", 9},     {"kQVLorrimac", 10},  {"kQVPendry", 11},
    {"kQVUlbrant", 12},   {"kQVOblin4Ink", 13},  {"kQVTerwick", 14},   {"kQVNallow", 15},
    {"kQVAmbrel", 16},    {"kQVAmbrelPlus", 17}, {"kQVFaskin", 18},    {"kQVIngrove", 19},
    {"kQVDelvor", 20},    {"kQVOpalek", 21},     {"kQVKimbrel", 22},   {"kQVVelloran", 23},
    {"kQVOblinPlus", 24}, {"kQVYordel", 25},     {"kQVDask", 26},      {"kQVVarsk", 27},
    {"kQVSylvane2", 28},  {"kQVCorvel", 29},     {"kQVVarsk2", 30},    {"kQVInvalidProductType", 31},
};

// Codes may repeat here: kRMMellick, kRMDostrow and kRMKetterby all give 7. Zero is a real code
// too, that of kRMAuto.
Row const kRMMedia[] = {
    {"kRMStennor", 15},
    {"kRMMellick", 7},
    {"kRMDostrow", 7},
    {"kRMHarbeck", 23},
    {"kRMHarbeckSemi", 17},
    {"kRMFatWolvey", 18},
    {"kRMPhotoreed", 19},
    {"kRMWatercolor", 20},
    {"kRMCDMedia", 21},
    {"kRMCanvas", 22},
    {"kRMTrelmIlvane", 11},
    {"kRMAuto", 0},
    {"kRMFerrow", 12},
    {"kRMBlandry", 8},
    {"kRMUstrel", 13},
    {"kRMKetterby", 7},
    {"kRMWolvey", 4},
    {"kRMQuenthal", 6},
    {"kRMHuxmere", 5},
    {"kRMWessory", 15},
    {"kRMPlain", 1},
    {"kRMWimbrel", 2},
    {"kRMT2", 9},
    {"kRMT3", 10},
    {"kRMOttrey", 3},
    {"kRMCrindle", 16},
    {"kRMPallerby", 14},
    {"kRMRuvin", 24},
    {"kRMDostrow2", 25},
    {"kRMTovviMedia", 26},
    {"kRMPhotoPorous_100PL", 27},
};

// kQVInvalidMediaType is an ordinary row, so looking it up gives 32 and raises nothing.
Row const kMediaTypes[] = {
    {"kQVPlain", 0},
    {"kQVOldSpecial", 1},
    {"kQVDruskSpecial", 2},
    {"kQVTransparency", 3},
    {"kQVGlossy", 4},
    {"kQVWimbrel", 5},
    {"kQVLostrel", 6},
    {"kQVGaddle", 7},
    {"kQVAshcombePhoto", 8},
    {"kQVIlvane", 9},
    {"kQVOttrey", 10},
    {"kQVOmbrel", 11},
    {"kQVQuenthal", 12},
    {"kQVTreddow", 13},
    {"kQVHuxmere", 14},
    {"kQVYessop", 15},
    {"kQVWolvey", 16},
    {"kQVKetterby", 17},
    {"kQVBlandry", 18},
    {"kQVFerrow", 19},
    {"kQVUstrel", 20},
    {"kQVWessory", 21},
    {"kQVHarbeckSemi", 22},
    {"kQVFatWolvey", 23},
    {"kQVPhotoreed", 24},
    {"kQVWatercolor", 25},
    {"kQVCDMedia", 26},
    {"kQVCanvas", 27},
    {"kQVHarbeck", 28},
    {"kQVCrindle", 29},
    {"kQVTovviMedia", 30},
    {"kQVPhotoPorous_100PL", 31},
    {"kQVMellick", 17},
    {"kQVDostrow", 17},
    {"kQVPallerby", 18},
    {"kQVStennor", 21},
    {"kQVInvalidMediaType", 32},
};

// Adding or dropping a row stops the build until the count here is changed as well; names and
// codes are not checked.
static_assert(sizeof kRMProducts / sizeof(Row) == 15);
static_assert(sizeof kProductTypes / sizeof(Row) == 32);
static_assert(sizeof kRMMedia / sizeof(Row) == 31);
static_assert(sizeof kMediaTypes / sizeof(Row) == 37);

// N is deduced from the array, so the loop covers exactly the rows of the table. Should a name
// occur twice, the later row's code would win.
template <std::size_t N>
std::unique_ptr<APrinterInfoMaps::CodeMap> Build(Row const (&rows)[N])
{
    auto map = std::make_unique<APrinterInfoMaps::CodeMap>();
    for (Row const& row : rows)
        (*map)[AQVString(row.name)] = row.code;
    return map;
}

}  // namespace

APrinterInfoMaps::CodeMap const& APrinterInfoMaps::GetMap(MapType type)
{
    // A reference to the stored pointer, so the assignments below fill the object's own slot. If
    // Build throws, the slot stays empty and the next call tries again.
    std::unique_ptr<CodeMap>& slot = maps_[type];
    if (!slot) {
        switch (type) {
        case kRMProductMap:
            slot = Build(kRMProducts);
            break;
        case kProductTypeMap:
            slot = Build(kProductTypes);
            break;
        case kRMMediaMap:
            slot = Build(kRMMedia);
            break;
        case kMediaTypeMap:
            slot = Build(kMediaTypes);
            break;
        default:
            throw trvutils::AQVBadParameterException("Unknown code map");
        }
    }
    // The map stays owned by this object; callers must not use the reference after the object is
    // gone.
    return *slot;
}

// A missing name has to raise an exception, because 0 is a valid code and could not signal
// failure.
int APrinterInfoMaps::GetCode(CodeMap const& map, AQVString const& name)
{
    auto it = map.find(name);
    if (it == map.end()) {
        std::string message = "EXCEPTION. The key [";
        message += name.GetUTF8String();
        message += "] is not found.";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    return it->second;
}
