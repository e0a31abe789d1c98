// One ink as the printer description knows it, and the registry of a
// model's dyes.
#ifndef IO_IDYE_H
#define IO_IDYE_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

class IDye {
public:
    // A new dye with copies of both arguments (count 1), or null.
    static IDye* Create(trvutils::AQVString const& name, trvutils::ADictionary const& description) noexcept;

    virtual trvutils::AQVString GetName() const = 0;
    // The description's "is-black"; AQVNotFoundException when it has none.
    virtual bool IsBlack() const = 0;
    virtual trvutils::ADictionary GetDescription() const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IDye() = default;
};

class IDyeRegistry {
public:
    // A test over dyes for FindIf.
    class Predicate {
    public:
        virtual bool operator()(IDye* dye) const = 0;
        virtual ~Predicate() = default;
    };

    // A new empty registry (count 1), or null.
    static IDyeRegistry* Create() noexcept;

    // Retains the dye under its name; a name already present keeps its dye;
    // null is ignored.
    virtual void Register(IDye* dye) = 0;
    // Borrowed, or null.
    virtual IDye* FindByName(trvutils::AQVString const& name) const = 0;
    // The first dye in name order that passes the test, borrowed, or null.
    virtual IDye* FindIf(Predicate const& test) const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IDyeRegistry() = default;
};

#endif
