// A table from key to function object; look-up is exact and case-sensitive.
#ifndef PDL_AFUNCTIONREGISTRY_H
#define PDL_AFUNCTIONREGISTRY_H

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/UTF8Text.h>

#include <cstddef>
#include <map>
#include <string>

template <class Function>
class AFunctionRegistry {
public:
    AFunctionRegistry() = default;
    AFunctionRegistry(AFunctionRegistry const&) = delete;
    AFunctionRegistry& operator=(AFunctionRegistry const&) = delete;
    virtual ~AFunctionRegistry() = default;

    // Sets the key's function, replacing one that is there.
    void Register(trvutils::AQVString const& key, Function const& function) { table_[Key(key)] = function; }
    bool Contains(trvutils::AQVString const& key) const { return table_.count(Key(key)) != 0; }
    // A copy of the key's function; AQVNotFoundException when there is none.
    Function Create(trvutils::AQVString const& key) const
    {
        auto found = table_.find(Key(key));
        if (found == table_.end())
            throw trvutils::AQVNotFoundException("Key not found in AFunctionRegistry::Create");
        return found->second;
    }
    std::size_t GetCount() const { return table_.size(); }

private:
    static std::string Key(trvutils::AQVString const& key) { return trvutils::UTF8Text(key); }

    std::map<std::string, Function> table_;
};

#endif
