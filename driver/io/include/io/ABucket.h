// ABucket: string-keyed bag of typed values. A value is read back only as
// the exact type it was stored with.
#ifndef IO_ABUCKET_H
#define IO_ABUCKET_H

#include <trvutils/AQVException.h>

#include <boost/any.hpp>

#include <map>
#include <string>

class ABucket {
public:
    // Inserts unless the key is present (the old value then stays).
    template <class T>
    void Add(std::string const& key, T const& value)
    {
        entries_.emplace(key, boost::any(value));
    }

    template <class T>
    void Set(std::string const& key, T const& value)
    {
        entries_.erase(key);
        entries_.emplace(key, boost::any(value));
    }

    // Raises AQVNotFoundException for an absent key and boost::bad_any_cast
    // for a value of another type.
    template <class T>
    T Find(std::string const& key) const
    {
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            std::string const text = "ABucket::Find<T>: specified key \"" + key + "\" not found";
            throw trvutils::AQVNotFoundException(text.c_str());
        }
        return boost::any_cast<T>(it->second);
    }

    template <class T>
    bool FindNoThrow(std::string const& key, T& out) const
    {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return false;
        T const* value = boost::any_cast<T>(&it->second);
        if (value == nullptr)
            return false;
        out = *value;
        return true;
    }

    std::size_t Remove(std::string const& key) { return entries_.erase(key); }
    void Swap(ABucket& other) noexcept { entries_.swap(other.entries_); }

private:
    std::map<std::string, boost::any> entries_;
};

#endif
