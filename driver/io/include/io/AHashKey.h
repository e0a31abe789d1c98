// The key of the class registries: a class name and its hash. The text is
// not copied; registered names are string constants.
#ifndef IO_AHASHKEY_H
#define IO_AHASHKEY_H

#include <cstdint>

class AHashKey {
public:
    // A null or empty text raises AQVBadParameterException.
    explicit AHashKey(char const* text);
    // Raises AQVBadParameterException when the other key's text is empty.
    AHashKey(AHashKey const& other);
    AHashKey& operator=(AHashKey const& other) = default;

    // h = h * 16 + c (c sign-extended), folding the top nibble of the low
    // 32 bits back in; null sets errno EFAULT, empty EINVAL, both give 0.
    static std::uint64_t Hash(char const* text) noexcept;

    std::uint64_t GetHash() const noexcept { return hash_; }
    char const* GetText() const noexcept { return text_; }

    // Keys are ordered, and equal, by hash alone.
    bool operator<(AHashKey const& other) const noexcept { return hash_ < other.hash_; }

private:
    std::uint64_t hash_;
    char const* text_;
};

#endif
