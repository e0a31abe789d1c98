// The dyes' linearisation tables (12-bit input level to output level), as
// the device-management plug-in DMFInfo.bundle in the driver bundle's
// PlugIns folder delivers them: a dictionary from a dye's number
// ("clc-value" of its description) to a dictionary whose "Entries" data
// holds the table as big-endian 16-bit values.
#ifndef PLATTERLINE_ILINTABLESDATAPROVIDER_H
#define PLATTERLINE_ILINTABLESDATAPROVIDER_H

#include <trvutils/ABundle.h>

#include <cstdint>

class IDye;

class ILinTablesDataProvider {
public:
    // Loads the plug-in of `bundle` and asks it for the tables of the
    // device-management service `handle` (passed on unchanged). An owned
    // provider, or null when the plug-in, its procedure or its answer is
    // missing.
    static ILinTablesDataProvider* Create(void* handle, trvutils::ABundle const& bundle);

    // The dye's table in host byte order (valid while the provider lives),
    // or null. Raises AQVNotFoundException when the dye has no "clc-value".
    virtual std::uint16_t const* GetEntries(IDye* dye) = 0;
    // The number of entries (a trailing odd byte does not count), 0 without
    // a table. Raises as GetEntries.
    virtual std::uint16_t GetEntryCount(IDye* dye) = 0;
    // 4095, the largest value of the tables.
    virtual std::uint16_t GetMaxValue() = 0;
    virtual ~ILinTablesDataProvider() = default;
};

#endif
