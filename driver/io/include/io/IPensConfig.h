// Pen configurations (the inks a model prints with together), their
// registry, and pen sets (the pens the printer holds now).
#ifndef IO_IPENSCONFIG_H
#define IO_IPENSCONFIG_H

#include <io/IPen.h>

#include <trvutils/AQVString.h>

#include <cstdint>
#include <vector>

using OrderedDyeList = std::vector<trvutils::AQVString>;

class IPensConfig {
public:
    // A new configuration (count 1), or null. The kind is the index of
    // `kindName` in the kind table ("kQVKPen" 0 ... "kQVCMYcmBgGzPens" 8),
    // -1 when it is not there.
    static IPensConfig* Create(trvutils::AQVString const& name, DyeNameSet const& dyes,
                               OrderedDyeList const& orderedDyes, trvutils::AQVString const& kindName,
                               std::int32_t value) noexcept;

    virtual trvutils::AQVString GetName() const = 0;
    // -1 for a dye without a number.
    virtual std::int32_t GetDropVolume(trvutils::AQVString const& dye) const = 0;
    virtual std::int32_t GetEverydayStatus(trvutils::AQVString const& dye) const = 0;
    virtual void SetDropVolume(trvutils::AQVString const& dye, std::int32_t volume) = 0;
    virtual void SetEverydayStatus(trvutils::AQVString const& dye, std::int32_t status) = 0;
    // Replaces this configuration's numbers by the other's for every dye of
    // the ordered list (-1 where the other has none); null empties them; the
    // configuration itself changes nothing.
    virtual void CopyDropVolumesFrom(IPensConfig const* other) = 0;
    virtual void CopyEverydayStatusFrom(IPensConfig const* other) = 0;
    virtual DyeNameSet GetDyes() const = 0;
    virtual OrderedDyeList GetOrderedDyes() const = 0;
    virtual std::int32_t GetValue() const = 0;
    virtual std::int32_t GetKind() const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPensConfig() = default;
};

class IPenSet {
public:
    // A new empty pen set (count 1), or null.
    static IPenSet* Create() noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPenSet() = default;
    virtual DyeNameSet GetPenNames() const = 0;
    virtual DyeNameSet GetDyeNames() const = 0;
    // Adds the pen's name and dyes; the pen itself is not kept.
    virtual void AddPen(IPen const* pen) = 0;
};

class IPensConfigRegistry {
public:
    // A new empty registry (count 1), or null.
    static IPensConfigRegistry* Create() noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPensConfigRegistry() = default;
    // Retains the configuration under its name, dye set and value; existing
    // entries keep their configuration.
    virtual void Register(IPensConfig* config) = 0;
    // Borrowed, or null.
    virtual IPensConfig* FindByPenSet(IPenSet const* penSet) const = 0;
    virtual IPensConfig* FindByName(trvutils::AQVString const& name) const = 0;
    virtual IPensConfig* FindByValue(std::int32_t value) const = 0;
};

#endif
