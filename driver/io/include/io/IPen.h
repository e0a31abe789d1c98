// One cartridge of the printer: its colour name and the dyes it carries,
// and the registry that finds pens by name or colour code.
#ifndef IO_IPEN_H
#define IO_IPEN_H

#include <trvutils/AQVString.h>

#include <cstdint>
#include <set>

using DyeNameSet = std::set<trvutils::AQVString>;

class IPen {
public:
    // A new pen with copies of both arguments (count 1), or null.
    static IPen* Create(trvutils::AQVString const& colorName, DyeNameSet const& dyes) noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPen() = default;
    virtual trvutils::AQVString GetName() const = 0;
    virtual DyeNameSet GetDyes() const = 0;
};

class IPenRegistry {
public:
    // The code of a name that is no pen colour.
    static constexpr std::int32_t kNoPenColor = 255;

    // A new empty registry (count 1), or null.
    static IPenRegistry* Create() noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPenRegistry() = default;
    // Retains a pen whose name is a pen colour, under its name and its code
    // (existing entries win); any other pen is left alone.
    virtual void Register(IPen* pen) = 0;
    // Borrowed, or null.
    virtual IPen* FindByName(trvutils::AQVString const& colorName) const = 0;
    virtual IPen* FindByColor(std::int32_t color) const = 0;
};

// The code of a pen colour name ("kPenColorK" 0 ... "kPenColorMK" 22), 255
// for any other text; exact comparison.
std::int32_t GetPenColor(trvutils::AQVString const& name);

#endif
