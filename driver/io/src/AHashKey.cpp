/*
 * Pairs a pointer to a C string with the string's hash for use as a key; the text is not copied
 * and must outlive the key.
 */
#include <io/AHashKey.h>

#include <trvutils/AQVException.h>

#include <cerrno>

AHashKey::AHashKey(char const* text) : hash_(0), text_(text)
{
    if (text == nullptr || *text == '\0')
        throw trvutils::AQVBadParameterException("Empty key passed to 'AHashKey::AHashKey()'");
    hash_ = Hash(text);
}

AHashKey::AHashKey(AHashKey const& other) : hash_(other.hash_), text_(other.text_)
{
    if (text_ == nullptr || *text_ == '\0')
        throw trvutils::AQVBadParameterException("Empty key passed to copy-constructor 'AHashKey::AHashKey()'");
}

std::uint64_t AHashKey::Hash(char const* text) noexcept
{
    // The hash of null or empty text is 0, with errno telling the two apart.
    if (text == nullptr) {
        errno = EFAULT;
        return 0;
    }
    if (*text == '\0') {
        errno = EINVAL;
        return 0;
    }
    std::uint64_t h = 0;
    for (char const* p = text; *p != '\0'; ++p) {
        h = h * 16 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*p)));
        // Bits 28 to 31 are folded into bits 4 to 7 and then cleared. Short text never gets that
        // far: "ab" gives 97, then 97 * 16 + 98 = 1650.
        std::uint64_t const g = h & 0xF0000000u;
        h = h ^ (g >> 24) ^ g;
    }
    return h;
}
