// ACreatorRegistry<Creator>: class names to the creators that make objects of
// those classes, the one shape under every registry that makes an object from
// a class name a model's description (or a setting, or a table) gives. The
// named registries (renderers, PDL servers, printer statuses, ...) keep their
// own faces and hold one of these in a function-local static of their own
// library.
//
// The first registration of a name wins; a null name or a null creator is
// refused. Not locked: registries are filled while the libraries load, before
// any thread asks them.
#ifndef TRVUTILS_ACREATORREGISTRY_H
#define TRVUTILS_ACREATORREGISTRY_H

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <class Creator>
class ACreatorRegistry {
public:
    // False when the name is taken (the creator already registered stays),
    // or the name or the creator is null.
    bool Register(std::string_view name, Creator creator)
    {
        if (creator == nullptr)
            return false;
        return creators_.emplace(std::string(name), creator).second;
    }
    bool Register(char const* name, Creator creator)
    {
        return name != nullptr && Register(std::string_view(name), creator);
    }

    // The creator registered under the name; null when there is none.
    Creator Find(std::string_view name) const
    {
        auto const found = creators_.find(name);
        return found != creators_.end() ? found->second : nullptr;
    }
    Creator Find(char const* name) const { return name != nullptr ? Find(std::string_view(name)) : nullptr; }

    // What the creator registered under the name makes of the arguments;
    // null when the name is not registered.
    template <class... Args>
    auto Create(std::string_view name, Args&&... args) const
    {
        Creator const creator = Find(name);
        return creator != nullptr ? creator(std::forward<Args>(args)...) : nullptr;
    }
    template <class... Args>
    auto Create(char const* name, Args&&... args) const
    {
        Creator const creator = Find(name);
        return creator != nullptr ? creator(std::forward<Args>(args)...) : nullptr;
    }

    // What Create makes of the name, handed to `init` (as a reference) before
    // it is returned: when `init` raises, the object is released and the
    // exception passes on. Null when the name is not registered or the
    // creator makes nothing.
    template <class Init>
    auto CreateInitialised(std::string_view name, Init&& init) const
    {
        auto const object = Create(name);
        if (object != nullptr) {
            try {
                init(*object);
            } catch (...) {
                object->Release();
                throw;
            }
        }
        return object;
    }

    bool IsRegistered(std::string_view name) const { return creators_.find(name) != creators_.end(); }

    // The registered names in byte order.
    std::vector<std::string> GetNames() const
    {
        std::vector<std::string> names;
        names.reserve(creators_.size());
        for (auto const& entry : creators_)
            names.push_back(entry.first);
        return names;
    }

private:
    std::map<std::string, Creator, std::less<>> creators_;
};

#endif
