// Lists of PPD objects that hold one reference per element: taking an
// object (or its copy) in, and removing the element that is the object or
// else the first one equal to it.
#ifndef PPDGEN_PPDHELDLIST_H
#define PPDGEN_PPDHELDLIST_H

#include <algorithm>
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

}  // namespace PPDGeneration

#endif
