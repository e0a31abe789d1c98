// The older build's class registries: a class name to the function that
// makes an object of the class. Objects are made in memory
// from QVGlobalAlloc, counted inside their own critical region, and freed
// with QVGlobalFree when the count reaches 0.
#ifndef LEGACYSTATUS_ACLASSREGISTRY_H
#define LEGACYSTATUS_ACLASSREGISTRY_H

#include <legacyutility/QVGlobalAlloc.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace classic {

// The concrete class of a registered X: X plus its reference count.
template <class X>
class ACountedObject final : public X {
public:
    long Retain() override { return count_.Increment(); }
    long Release() override
    {
        long const count = count_.Decrement();
        if (count == 0) {
            this->~ACountedObject();
            QVGlobalFree(this);
        }
        return count;
    }
    long GetRetainCount() const override { return count_.Get(); }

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

    QVRegionCount count_;
};

// The registry's key check: the name's hash; AQVBadParameterException
// "Empty key passed to 'AHashKey::AHashKey()'" for an empty name.
std::uint64_t ClassNameHash(char const* name);

// One registry per interface I, a shared ACreatorRegistry behind the older
// build's static face; Creator makes an object (count 1) from the registry's
// construction parameter. Locked: a registry fills on its first use, from
// whichever thread asks.
template <class I, class Param>
class AClassRegistry {
public:
    using Creator = I* (*)(Param const& parameter);

    // Enters the name; a name entered before keeps its creator. A null
    // creator raises AQVBadParameterException, as an empty name does.
    static void Register(char const* name, Creator creator)
    {
        if (creator == nullptr)
            throw trvutils::AQVBadParameterException("NULL pointer for inserted Class Factory");
        ClassNameHash(name);
        std::lock_guard<std::mutex> guard(Lock());
        Registry().Register(name, creator);
    }
    // The name's creator, or null; an empty name raises as Register says.
    static Creator Find(char const* name)
    {
        ClassNameHash(name);
        std::lock_guard<std::mutex> guard(Lock());
        return Registry().Find(name);
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static ACreatorRegistry<Creator>& Registry()
    {
        static ACreatorRegistry<Creator> registry;
        return registry;
    }
};

}  // namespace classic

#endif
