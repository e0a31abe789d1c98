// AStringArray: owner of a NUL-terminated array of NUL-terminated byte
// strings (an argv or envp for a child program) and of every string in it.
#ifndef FRONTEND_ASTRINGARRAY_H
#define FRONTEND_ASTRINGARRAY_H

#include <cstddef>

class AStringArray {
public:
    // `slots` null entries plus the terminating null.
    explicit AStringArray(std::size_t slots = 0);
    // A deep copy of a null-terminated array (null gives an empty array).
    static AStringArray CopyOf(char const* const* strings);
    AStringArray(AStringArray const& other);
    AStringArray(AStringArray&& other) noexcept;
    AStringArray& operator=(AStringArray other) noexcept;
    ~AStringArray();

    char* const* Get() const noexcept { return strings_; }
    // Hands the array to the caller, who frees it with Free().
    char** Take() noexcept;
    static void Free(char** strings) noexcept;

    // Entries before the first null.
    std::size_t GetCount() const noexcept;
    // Stores a copy of `text` in the first null slot (growing when full).
    void Append(char const* text);
    // Appends copies of `count` strings.
    void Append(char const* const* texts, std::size_t count);
    char const* operator[](std::size_t index) const noexcept { return strings_[index]; }

    void Swap(AStringArray& other) noexcept;

private:
    char** strings_ = nullptr;
    std::size_t slots_ = 0;  // without the terminating null
};

#endif
