// The look-ups under the dye, pen and pen-configuration registries: maps that
// hold their objects retained and hand them out borrowed, and the numbering
// of a list of names.
#ifndef IO_REGISTRYLOOKUPS_H
#define IO_REGISTRYLOOKUPS_H

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <cstddef>
#include <cstdint>
#include <map>

// Key to object, one reference held per entry.
template <class Key, class T>
class AHeldObjects {
public:
    // Retains the object under the key; false, keeping the object already
    // there, when the key is taken.
    bool Insert(Key const& key, T* object) { return objects_.emplace(key, ASharedObjectPtr<T>(object, true)).second; }

    // Borrowed, or null.
    T* Find(Key const& key) const
    {
        auto const found = objects_.find(key);
        return found == objects_.end() ? nullptr : found->second.Get();
    }

    // The first object in key order that passes the test, borrowed, or null.
    template <class Test>
    T* FindIf(Test const& test) const
    {
        for (auto const& entry : objects_)
            if (test(entry.second.Get()))
                return entry.second.Get();
        return nullptr;
    }

private:
    std::map<Key, ASharedObjectPtr<T>> objects_;
};

using NameNumbers = std::map<trvutils::AQVString, std::int32_t>;

// Each name numbered by its place in the list, from 0.
template <std::size_t N>
NameNumbers NumberNames(char const* const (&names)[N])
{
    NameNumbers numbers;
    std::int32_t number = 0;
    for (char const* name : names)
        numbers.emplace(trvutils::AQVString(name), number++);
    return numbers;
}

// The name's number, or `missing`.
inline std::int32_t NumberOf(NameNumbers const& numbers, trvutils::AQVString const& name, std::int32_t missing)
{
    auto const found = numbers.find(name);
    return found == numbers.end() ? missing : found->second;
}

#endif
