// The factories of the IO-interface registry: one per class, and the
// aggregate that builds a chain from a list of class names.
#ifndef IO_AIOCLASSFACTORY_H
#define IO_AIOCLASSFACTORY_H

#include <io/ACRIOInterface.h>

#include <trvutils/CriticalRegion.h>

#include <cstddef>

// T with its reference count (1 after construction), changed inside the
// object's own critical region.
template <class T>
class AObjectClass final : public T {
public:
    explicit AObjectClass(ACRIOInterface::AConstructParam* parameter) : T(parameter) {}

    long Retain() override { return count_.Increment(); }

    long Release() override
    {
        long const count = count_.Decrement();
        if (count == 0) {
            try {
                if (this->IsOpen())
                    this->Close();
            } catch (...) {
                // The object goes all the same.
            }
            delete this;
        }
        return count;
    }

    long GetRefCount() const override { return count_.Get(); }

private:
    QVRegionCount count_;
};

// Registers itself under a name for the life of the object.
class AKeyClassFactory : public ACRIOInterface::KeyClassFactoryProtocol {
public:
    void Release(int reason) override;
    ~AKeyClassFactory() override;
    void GetKey(char const** text) const override;
    bool IsRegistered() const noexcept { return registered_; }

protected:
    explicit AKeyClassFactory(char const* name);

private:
    char const* name_;
    bool registered_ = false;
};

template <class T>
class AClassFactory final : public AKeyClassFactory {
public:
    explicit AClassFactory(char const* name) : AKeyClassFactory(name) {}
    IIOInterface* Create(ACRIOInterface::AConstructParam* parameter) override { return new AObjectClass<T>(parameter); }
};

// Creates the first class of its list and chains each further one behind
// it; a failure releases the chain built so far.
class AAggregateClassFactory final : public AKeyClassFactory {
public:
    AAggregateClassFactory(char const* name, char const* const* names, std::size_t count)
        : AKeyClassFactory(name), names_(names), count_(count)
    {
    }
    IIOInterface* Create(ACRIOInterface::AConstructParam* parameter) override;

private:
    char const* const* names_;
    std::size_t count_;
};

#endif
