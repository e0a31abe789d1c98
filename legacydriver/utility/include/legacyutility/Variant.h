// The setting value of the older job settings: empty, or one shared,
// reference-counted held value object of one of fourteen value types.
// Copies share the object (count + 1); the last release deletes it. The count
// is plain: a value and its copies are used by one thread at a time.
#ifndef LEGACYUTILITY_VARIANT_H
#define LEGACYUTILITY_VARIANT_H

#include <legacyutility/ATypeNameHolder.h>
#include <legacyutility/ClassicTypes.h>
#include <legacyutility/SettingValueTraits.h>

#include <CoreFoundation/CFBase.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class AAttribute;

namespace classic {

struct DefaultPolicySet {};

class variant_root_t {
public:
    class ImplBase {
    public:
        ImplBase() noexcept = default;
        ImplBase(ImplBase const&) = delete;
        ImplBase& operator=(ImplBase const&) = delete;
        virtual ~ImplBase();

        virtual ATypeInfo getType() const = 0;
        // The three comparisons raise AQVBadParameterException between
        // objects of different types.
        virtual bool isEqual(ImplBase const& other) const = 0;
        virtual bool isLessThan(ImplBase const& other) const = 0;
        virtual bool isLessThanCustom(ImplBase const& other) const = 0;
        // Replace the held value in place (every sharer sees it); answer the
        // conversion's result.
        virtual bool fromCFType(CFTypeRef object) = 0;
        virtual TRVCFOwner<CFTypeRef> toCFType() const = 0;
        virtual AQVString toUserString() const = 0;
        virtual AQVString toCodeString() const = 0;
        virtual bool fromAttribute(AAttribute& node, std::uint32_t options) = 0;

        std::int32_t GetRetainCount() const noexcept { return refCount_; }

        // One block from QVGlobalAlloc per object; std::bad_alloc when it fails.
        static void* operator new(std::size_t size);
        static void operator delete(void* block) noexcept;

    protected:
        // Raises with the operation's message unless `other` holds this type.
        void RequireSameType(ImplBase const& other, char const* operation) const;

    private:
        template <class>
        friend class variant_full_t;
        std::int32_t refCount_ = 0;
    };
};

template <class Policy>
class variant_full_t : public variant_root_t {
public:
    template <class T>
    class Impl final : public ImplBase {
    public:
        explicit Impl(T const& value) : value_(value) {}
        ~Impl() override = default;

        ATypeInfo getType() const override { return TypeInfoOf<T>(); }
        bool isEqual(ImplBase const& other) const override
        {
            RequireSameType(other, "isEqual");
            return SettingValueTraits<T>::Equal(value_, static_cast<Impl const&>(other).value_);
        }
        bool isLessThan(ImplBase const& other) const override
        {
            RequireSameType(other, "isLessThan");
            return SettingValueTraits<T>::Less(value_, static_cast<Impl const&>(other).value_);
        }
        bool isLessThanCustom(ImplBase const& other) const override
        {
            RequireSameType(other, "isLessThanCustom");
            return SettingValueTraits<T>::LessCustom(value_, static_cast<Impl const&>(other).value_);
        }
        bool fromCFType(CFTypeRef object) override { return SettingValueTraits<T>::FromCF(value_, object); }
        TRVCFOwner<CFTypeRef> toCFType() const override { return SettingValueTraits<T>::ToCF(value_); }
        AQVString toUserString() const override { return SettingValueTraits<T>::ToUser(value_); }
        AQVString toCodeString() const override { return SettingValueTraits<T>::ToCode(value_); }
        bool fromAttribute(AAttribute& node, std::uint32_t options) override
        {
            return SettingValueTraits<T>::FromAttribute(value_, node, options);
        }

        T& Get() noexcept { return value_; }

    private:
        T value_;
    };

    variant_full_t() noexcept = default;
    // Makes a new held value object (count 1) with a copy of `value`; when
    // the copy raises, nothing is left behind.
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, variant_full_t>) explicit variant_full_t(T const& value)
        : impl_(new Impl<T>(value))
    {
        ++impl_->refCount_;
    }
    variant_full_t(variant_full_t const& other) noexcept : impl_(other.impl_)
    {
        if (impl_ != nullptr)
            ++impl_->refCount_;
    }
    variant_full_t& operator=(variant_full_t const& other) noexcept
    {
        // The new reference first, so that assigning to itself keeps the object.
        ImplBase* const incoming = other.impl_;
        if (incoming != nullptr)
            ++incoming->refCount_;
        Drop();
        impl_ = incoming;
        return *this;
    }
    ~variant_full_t() { Drop(); }

    bool empty() const noexcept { return impl_ == nullptr; }
    ImplBase* get() const noexcept { return impl_; }

private:
    void Drop() noexcept
    {
        if (impl_ != nullptr && --impl_->refCount_ == 0)
            delete impl_;
        impl_ = nullptr;
    }

    ImplBase* impl_ = nullptr;
};

using ASettingValue = variant_full_t<DefaultPolicySet>;

[[noreturn]] void ThrowEmptyVariantCast();

// The held value; raises on an empty variant or one of another type. No
// conversion between types ever takes place.
template <class T>
T& variant_cast(ASettingValue const& value)
{
    if (value.empty())
        ThrowEmptyVariantCast();
    ATypeInfo const held = value.get()->getType();
    if (!(held == TypeInfoOf<T>()))
        ThrowBadCastException(held, TypeInfoOf<T>());
    return static_cast<ASettingValue::Impl<T>*>(value.get())->Get();
}

// Text forms of a whole value; an empty value gives the empty string.
AQVString ToCodeString(ASettingValue const& value);
AQVString ToUserString(ASettingValue const& value);

}  // namespace classic

#endif
