// Lists of PPD objects that hold one reference per element: taking an
// object (or its copy) in, and removing the element that is the object or
// else the first one equal to it; and a parent's children found by a key.
#ifndef PPDGEN_PPDHELDLIST_H
#define PPDGEN_PPDHELDLIST_H

#include <trvutils/AQVString.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace PPDGeneration {

// The object with one more reference, or its copy; null when that fails.
template <class T>
T* TakeReference(T* object, bool copy)
{
    if (object == nullptr)
        return nullptr;
    if (copy)
        return object->Clone();
    object->Retain();
    return object;
}

// Takes `object` (or its copy) in at the end of `list`, after `remove`
// dropped the element that `held` finds for the one taken (null: none, or
// the one taken itself, as the caller decides); the taken one, or null when
// the copy fails.
template <class T, class Held, class Remove>
T* AddReplacing(std::vector<T*>& list, T* object, bool copy, Held held, Remove remove)
{
    T* stored = TakeReference(object, copy);
    if (stored == nullptr)
        return nullptr;
    if (T* old = held(stored))
        remove(old);
    list.push_back(stored);
    return stored;
}

// Takes the element out, tells it it has no parent (detach), releases it.
template <class T, class Detach>
void RemoveHeld(std::vector<T*>& list, T* object, Detach detach)
{
    if (object == nullptr)
        return;
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](T* held) { return held->IsEqual(object); });
    if (it == list.end())
        return;
    T* removed = *it;
    list.erase(it);
    detach(removed);
    removed->Release();
}

// A parent's children, each held with one reference and found by a key
// (its keyword or name); adding one replaces the child of the same key.
// `link` tells a child it now has the parent (true) or none (false).
template <class T>
class PPDKeyedList {
public:
    using Key = AQVString (T::*)() const;
    using Link = std::function<void(T*, bool)>;

    PPDKeyedList(Key key, Link link) : key_(key), link_(std::move(link)) {}
    PPDKeyedList(PPDKeyedList const&) = delete;
    PPDKeyedList& operator=(PPDKeyedList const&) = delete;
    ~PPDKeyedList() { Clear(); }

    std::vector<T*> const& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    T* Find(AQVString const& key) const
    {
        for (T* item : items_) {
            if ((item->*key_)() == key)
                return item;
        }
        return nullptr;
    }

    // The child taken in (the copy when `copy`), or null when that fails.
    T* Add(T* child, bool copy)
    {
        T* stored = AddReplacing(
            items_, child, copy, [this](T* taken) { return Find((taken->*key_)()); },
            [this](T* held) { Remove(held); });
        if (stored != nullptr)
            link_(stored, true);
        return stored;
    }

    // Copies of all of `other`'s children; false when one copy fails.
    bool AddCopies(PPDKeyedList const& other)
    {
        for (T* item : other.items_) {
            if (Add(item, true) == nullptr)
                return false;
        }
        return true;
    }

    void Remove(T* child)
    {
        RemoveHeld(items_, child, [this](T* removed) { link_(removed, false); });
    }

    void Remove(AQVString const& key)
    {
        if (T* child = Find(key))
            Remove(child);
    }

    void Clear()
    {
        for (T* item : items_) {
            link_(item, false);
            item->Release();
        }
        items_.clear();
    }

private:
    Key key_;
    Link link_;
    std::vector<T*> items_;
};

}  // namespace PPDGeneration

#endif
