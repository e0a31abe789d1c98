/*
 * Supplies the parts of the variant that do not depend on the held type: memory for its holders,
 * the type check between two holders, the exception for casting an empty variant, and text that is
 * empty for an empty variant.
 */
#include <legacyutility/Variant.h>

#include <legacyutility/QVGlobalAlloc.h>

#include <new>
#include <string>

namespace classic {

variant_root_t::ImplBase::~ImplBase() = default;

// Paired with operator delete below, so a holder's block returns to the allocator it came from.
void* variant_root_t::ImplBase::operator new(std::size_t size)
{
    void* const block = QVGlobalAlloc(size);
    // This form of operator new must not answer null, so failure becomes the standard exception.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void variant_root_t::ImplBase::operator delete(void* block) noexcept
{
    QVGlobalFree(block);
}

void variant_root_t::ImplBase::RequireSameType(ImplBase const& other, char const* operation) const
{
    if (getType() == other.getType())
        return;
    std::string const message = std::string("Bad type passed to variant_full_t::ImplBase::") + operation;
    throw AQVBadParameterException(message.c_str(), 0, nullptr);
}

void ThrowEmptyVariantCast()
{
    throw AQVBadParameterException("Attempting to apply variant_cast to an empty variant", 0, nullptr);
}

AQVString ToCodeString(ASettingValue const& value)
{
    return value.empty() ? AQVString() : value.get()->toCodeString();
}

AQVString ToUserString(ASettingValue const& value)
{
    return value.empty() ? AQVString() : value.get()->toUserString();
}

}  // namespace classic
