// The older build's class registries: a class name, keyed by its hash, to the
// function that makes an object of the class. Objects are made in memory
// from QVGlobalAlloc, counted inside their own critical region, and freed
// with QVGlobalFree when the count reaches 0.
#ifndef LEGACYSTATUS_ACLASSREGISTRY_H
#define LEGACYSTATUS_ACLASSREGISTRY_H

#include <legacyutility/QVGlobalAlloc.h>

#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace classic {

// The concrete class of a registered X: X plus its reference count.
template <class X>
class ACountedObject final : public X {
public:
    long Retain() override
    {
        QVCriticalRegion region(&lock_);
        return ++count_;
    }
    long Release() override
    {
        long count;
        {
            QVCriticalRegion region(&lock_);
            count = --count_;
        }
        if (count == 0) {
            this->~ACountedObject();
            QVGlobalFree(this);
        }
        return count;
    }
    long GetRetainCount() const override
    {
        QVCriticalRegion region(&lock_);
        return count_;
    }

    // A new object with count 1: AQVInternalException "CRAlloc failed" when
    // no memory is given; a raising constructor gives the memory back.
    static ACountedObject* Make()
    {
        void* memory = QVGlobalAlloc(sizeof(ACountedObject));
        if (memory == nullptr)
            throw trvutils::AQVInternalException("CRAlloc failed");
        try {
            return new (memory) ACountedObject();
        } catch (...) {
            QVGlobalFree(memory);
            throw;
        }
    }

private:
    ACountedObject() = default;
    ~ACountedObject() override = default;

    long count_ = 1;
    mutable std::int32_t lock_ = 0;
};

// One registry per interface I; Creator makes an object (count 1) from the
// registry's construction parameter.
template <class I, class Param>
class AClassRegistry {
public:
    using Creator = I* (*)(Param const& parameter);

    // Enters the name; an entry of the same hash is taken over. An empty
    // name raises AQVBadParameterException.
    static void Register(char const* name, Creator creator);
    // Removes the entry of the name's hash, whichever name made it.
    static void Unregister(char const* name);
    // The creator of the name's hash, or null.
    static Creator Find(char const* name);
    // Every registered name, in hash order.
    static std::vector<std::string> GetNames();

private:
    struct Entry {
        std::string name;
        Creator creator;
    };
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<std::uint64_t, Entry>& Map()
    {
        static std::map<std::uint64_t, Entry> map;
        return map;
    }
};

// The registry's key: the name's hash; AQVBadParameterException "Empty key
// passed to 'AHashKey::AHashKey()'" for an empty name.
std::uint64_t ClassNameHash(char const* name);

template <class I, class Param>
void AClassRegistry<I, Param>::Register(char const* name, Creator creator)
{
    if (creator == nullptr)
        throw trvutils::AQVBadParameterException("NULL pointer for inserted Class Factory");
    std::uint64_t hash = ClassNameHash(name);
    std::lock_guard<std::mutex> guard(Lock());
    Map()[hash] = Entry{name, creator};
}

template <class I, class Param>
void AClassRegistry<I, Param>::Unregister(char const* name)
{
    std::uint64_t hash = ClassNameHash(name);
    std::lock_guard<std::mutex> guard(Lock());
    Map().erase(hash);
}

template <class I, class Param>
typename AClassRegistry<I, Param>::Creator AClassRegistry<I, Param>::Find(char const* name)
{
    std::uint64_t hash = ClassNameHash(name);
    std::lock_guard<std::mutex> guard(Lock());
    auto found = Map().find(hash);
    return found == Map().end() ? nullptr : found->second.creator;
}

template <class I, class Param>
std::vector<std::string> AClassRegistry<I, Param>::GetNames()
{
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<std::string> names;
    for (auto const& [hash, entry] : Map())
        names.push_back(entry.name);
    return names;
}

}  // namespace classic

#endif
