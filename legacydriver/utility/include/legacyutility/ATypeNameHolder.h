// Type identities of setting values: one word per type, equal exactly for the
// same type; and the library's bad-cast exception between two identities.
#ifndef LEGACYUTILITY_ATYPENAMEHOLDER_H
#define LEGACYUTILITY_ATYPENAMEHOLDER_H

#include <legacyutility/ClassicTypes.h>

#include <cstring>
#include <typeinfo>

namespace classic {

template <class T>
class ATypeNameHolder {
public:
    char const* GetTypeName() const noexcept { return typeid(T).name(); }
};

struct ATypeInfo {
    char const* name = nullptr;

    friend bool operator==(ATypeInfo a, ATypeInfo b) noexcept
    {
        return a.name == b.name || (a.name != nullptr && b.name != nullptr && std::strcmp(a.name, b.name) == 0);
    }
};

template <class T>
ATypeInfo TypeInfoOf() noexcept
{
    return ATypeInfo{ATypeNameHolder<T>().GetTypeName()};
}

class ABadCastException : public AQVException {
public:
    ABadCastException(ATypeInfo held, ATypeInfo wanted) noexcept;
    ~ABadCastException() override;

    ATypeInfo GetHeldType() const noexcept { return held_; }
    ATypeInfo GetWantedType() const noexcept { return wanted_; }

private:
    ATypeInfo held_;
    ATypeInfo wanted_;
};

[[noreturn]] void ThrowBadCastException(ATypeInfo held, ATypeInfo wanted);

}  // namespace classic

#endif
