// ABucket: a small bag of named values of any type, for parameter sets that
// travel through fixed interfaces (band parameters, page markers, IO
// parameters). A value is read back only as the exact type it was stored
// with: an int cannot be read as unsigned long long.
#ifndef TRVUTILS_ABUCKET_H
#define TRVUTILS_ABUCKET_H

#include <trvutils/AQVException.h>
#include <trvutils/TRVExport.h>

#include <boost/any.hpp>

#include <cstddef>
#include <map>
#include <string>

class TRV_EXPORT ABucket {
public:
    // Inserts the value unless the key is present (the old value stays).
    template <class T>
    void Add(std::string const& key, T const& value)
    {
        entries_.emplace(key, boost::any(value));
    }

    // Replaces the key's value, or adds it.
    template <class T>
    void Set(std::string const& key, T const& value)
    {
        entries_.erase(key);
        entries_.emplace(key, boost::any(value));
    }

    // AQVNotFoundException "ABucket::Find<T>: specified key "KEY" not found"
    // when absent; boost::bad_any_cast when stored with another type.
    template <class T>
    T Find(std::string const& key) const
    {
        auto found = entries_.find(key);
        if (found == entries_.end())
            ThrowNotFound(key);
        return boost::any_cast<T>(found->second);
    }

    // False, leaving `out` untouched, where Find would raise.
    template <class T>
    bool FindNoThrow(std::string const& key, T& out) const
    {
        auto found = entries_.find(key);
        if (found == entries_.end())
            return false;
        T const* value = boost::any_cast<T>(&found->second);
        if (value == nullptr)
            return false;
        out = *value;
        return true;
    }

    // The number of entries removed: 0 or 1.
    std::size_t Remove(std::string const& key) { return entries_.erase(key); }

    void Swap(ABucket& other) noexcept { entries_.swap(other.entries_); }

private:
    [[noreturn]] static void ThrowNotFound(std::string const& key);

    std::map<std::string, boost::any> entries_;
};

#endif
