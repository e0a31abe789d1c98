/*
 * Maps locale identifiers to region names and lists the names that can come out. Both functions
 * read kRegions, so a new row there reaches the lookup and the list together. Any locale without a
 * row gets kOtherRegion.
 */
#include <trvutils/RegionUtils.h>

#include <algorithm>
#include <map>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

struct RegionEntry {
    char const* localeID;
    char const* region;
};

constexpr RegionEntry kRegions[] = {
    {"en_US", "US-English"},   {"en_US_POSIX", "US-English"}, {"fr_CA", "Canada-French"},
    {"en_IN", "Intl-English"}, {"ja_JP", "Japan-Japanese"},   {"pt_BR", "Brazil-Portugus"},
};

constexpr char const* kOtherRegion = "Europe-other";

}  // namespace

AQVString RegionUtils::GetRegionNameForLocaleID(AQVString const& localeID)
{
    // Both tables are built on first use; the driver asks from one thread.
    static std::map<AQVString, AQVString> const regions = [] {
        std::map<AQVString, AQVString> map;
        for (RegionEntry const& entry : kRegions)
            map.emplace(AQVString(entry.localeID), AQVString(entry.region));
        return map;
    }();
    // The whole identifier must match: "fr_CA" gives "Canada-French", while "fr_FR" or plain "fr"
    // gives "Europe-other".
    auto found = regions.find(localeID);
    return found != regions.end() ? found->second : AQVString(kOtherRegion);
}

std::vector<AQVString> const& RegionUtils::GetPossibleRegionNames()
{
    // Names keep the order of the table. "US-English" stands in two rows but is listed once, and
    // the fallback comes last, so six names result. The reference stays valid because the vector
    // is static.
    static std::vector<AQVString> const names = [] {
        std::vector<AQVString> list;
        // Several locales share a region; each region is named once.
        for (RegionEntry const& entry : kRegions)
            if (std::find(list.begin(), list.end(), AQVString(entry.region)) == list.end())
                list.emplace_back(entry.region);
        list.emplace_back(kOtherRegion);
        return list;
    }();
    return names;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
