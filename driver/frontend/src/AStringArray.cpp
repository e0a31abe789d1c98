/*
 * Owns a null-terminated list of C strings in the layout of argv. The block has one entry more
 * than slots_ and comes zeroed from calloc, so the list is terminated at every moment, and the
 * count is found by walking it. A null block, left by a move or Take(), counts as empty and can be
 * appended to again.
 */
#include <frontend/AStringArray.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A null text becomes an empty string, because a null entry would end the list early.
char* Duplicate(char const* text)
{
    char* copy = ::strdup(text != nullptr ? text : "");
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

}  // namespace

AStringArray::AStringArray(std::size_t slots) : slots_(slots)
{
    strings_ = static_cast<char**>(std::calloc(slots + 1, sizeof(char*)));
    if (strings_ == nullptr)
        throw std::bad_alloc();
}

AStringArray AStringArray::CopyOf(char const* const* strings)
{
    std::size_t count = 0;
    while (strings != nullptr && strings[count] != nullptr)
        ++count;
    AStringArray copy(count);
    copy.Append(strings, count);
    return copy;
}

// Delegating first means the object counts as constructed, so the destructor frees the copies if
// Append() throws.
AStringArray::AStringArray(AStringArray const& other) : AStringArray(other.GetCount())
{
    Append(other.strings_, other.GetCount());
}

AStringArray::AStringArray(AStringArray&& other) noexcept
    : strings_(std::exchange(other.strings_, nullptr)), slots_(std::exchange(other.slots_, 0))
{
}

AStringArray& AStringArray::operator=(AStringArray other) noexcept
{
    Swap(other);
    return *this;
}

AStringArray::~AStringArray()
{
    Free(strings_);
}

// The caller takes over the block and its strings and returns them through Free().
char** AStringArray::Take() noexcept
{
    slots_ = 0;
    return std::exchange(strings_, nullptr);
}

void AStringArray::Free(char** strings) noexcept
{
    if (strings == nullptr)
        return;
    for (char** p = strings; *p != nullptr; ++p)
        std::free(*p);
    std::free(strings);
}

std::size_t AStringArray::GetCount() const noexcept
{
    std::size_t count = 0;
    while (strings_ != nullptr && strings_[count] != nullptr)
        ++count;
    return count;
}

void AStringArray::Append(char const* text)
{
    Append(&text, 1);
}

// The texts are copied. The pointer array passed in must not be this object's own, since growing
// frees that block before the texts are read.
void AStringArray::Append(char const* const* texts, std::size_t count)
{
    std::size_t used = GetCount();
    if (strings_ == nullptr || used + count > slots_) {
        // Grows to exactly the size needed: with 6 slots full, one more text allocates 8 entries,
        // the last for the terminator. Only pointers move, the strings stay where they are.
        auto* grown = static_cast<char**>(std::calloc(used + count + 1, sizeof(char*)));
        if (grown == nullptr)
            throw std::bad_alloc();
        if (used > 0)
            std::memcpy(grown, strings_, used * sizeof(char*));
        std::free(strings_);
        strings_ = grown;
        slots_ = used + count;
    }
    for (std::size_t i = 0; i < count; ++i)
        strings_[used + i] = Duplicate(texts[i]);
}

void AStringArray::Swap(AStringArray& other) noexcept
{
    std::swap(strings_, other.strings_);
    std::swap(slots_, other.slots_);
}
