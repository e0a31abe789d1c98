/*
 * Holds a list of retained Core Foundation values and turns it into a CFArray or CFMutableArray on
 * demand. The vector is the master copy; Get and GetMutable each build an array from it on first
 * use and keep it as a cache. A change to the list goes to the vector first and then drops both
 * caches, so that the next getter builds from the new contents. Null values and indexes past the
 * end raise AQVBadParameterException.
 */
#include <trvutils/AArray.h>

#include <trvutils/AQVException.h>

#include <new>
#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

TRVCFOwner<CFTypeRef> Retained(void const* value)
{
    if (value == nullptr)
        throw AQVBadParameterException();
    return TRVCFOwner<CFTypeRef>::Retained(value);
}

}  // namespace

// Capacity only reserves room: the new array has no elements.
AArray::AArray(unsigned long long capacity)
{
    elements_.reserve(static_cast<std::size_t>(capacity));
}

// The caches stay behind, so the copy builds its own on demand and never hands out the same
// mutable array as the original.
AArray::AArray(AArray const& other) : elements_(other.elements_) {}

AArray::AArray(AArray&& other) noexcept
    : elements_(std::move(other.elements_)),
      immutableCache_(std::move(other.immutableCache_)),
      mutableCache_(std::move(other.mutableCache_))
{
}

AArray::AArray(CFArrayRef array)
{
    if (array == nullptr)
        throw AQVBadParameterException();
    TakeValues(array);
}

AArray::~AArray() = default;

AArray& AArray::operator=(AArray const& other)
{
    if (this != &other) {
        // Copying before the swap means that a failed allocation leaves this array and its caches
        // as they were.
        std::vector<TRVCFOwner<CFTypeRef>> copy(other.elements_);
        elements_.swap(copy);
        DropCaches();
    }
    return *this;
}

AArray& AArray::operator=(AArray&& other) noexcept
{
    if (this != &other) {
        elements_ = std::move(other.elements_);
        immutableCache_ = std::move(other.immutableCache_);
        mutableCache_ = std::move(other.mutableCache_);
        // The source's caches have moved away, so its list must be empty too.
        other.elements_.clear();
    }
    return *this;
}

AArray& AArray::operator=(CFArrayRef array)
{
    if (array == nullptr)
        throw AQVBadParameterException();
    auto const keep = TRVCFOwner<CFArrayRef>::Retained(array);  // the array may be one of our own caches
    // TakeValues appends, so the old elements have to go first.
    elements_.clear();
    DropCaches();
    TakeValues(array);
    return *this;
}

AArray& AArray::operator=(CFMutableArrayRef array)
{
    return *this = static_cast<CFArrayRef>(array);
}

void AArray::TakeValues(CFArrayRef array)
{
    CFIndex const count = CFArrayGetCount(array);
    elements_.reserve(elements_.size() + static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
        elements_.push_back(Retained(CFArrayGetValueAtIndex(array, i)));
}

void AArray::Append(void const* value)
{
    elements_.push_back(Retained(value));
    DropCaches();
}

void AArray::Append(void const* const* values, unsigned long long count)
{
    if (values == nullptr)
        return;
    for (unsigned long long i = 0; i < count; ++i)
        elements_.push_back(Retained(values[i]));
    DropCaches();
}

void AArray::Append(AArray const& other)
{
    std::vector<TRVCFOwner<CFTypeRef>> const copy(other.elements_);  // other may be this array
    elements_.insert(elements_.end(), copy.begin(), copy.end());
    DropCaches();
}

void AArray::SetValue(void const* value, unsigned long long index)
{
    // With 3 elements the valid indexes are 0 to 2; index 3 throws, since setting replaces a value
    // and never extends the list.
    if (index >= elements_.size())
        throw AQVBadParameterException();
    elements_[static_cast<std::size_t>(index)] = Retained(value);
    DropCaches();
}

void const* AArray::GetValue(unsigned long long index) const
{
    if (index >= elements_.size())
        throw AQVBadParameterException();
    return elements_[static_cast<std::size_t>(index)].get();
}

CFArrayRef AArray::Get() const
{
    if (immutableCache_.get() == nullptr) {
        std::vector<void const*> values;
        values.reserve(elements_.size());
        for (TRVCFOwner<CFTypeRef> const& element : elements_)
            values.push_back(element.get());
        // The type callbacks make the new array retain its values itself, independently of the
        // vector.
        CFArrayRef built =
            CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
        if (built == nullptr)
            throw std::bad_alloc();
        immutableCache_.reset(built);
    }
    // The cache keeps ownership: a caller that needs the array beyond the next change of this
    // object must retain it.
    return immutableCache_.get();
}

CFMutableArrayRef AArray::GetMutable()
{
    if (mutableCache_.get() == nullptr) {
        // The capacity given here is a hint to Core Foundation, not a limit on later appends.
        CFMutableArrayRef built =
            CFArrayCreateMutable(nullptr, static_cast<CFIndex>(elements_.size()), &kCFTypeArrayCallBacks);
        if (built == nullptr)
            throw std::bad_alloc();
        for (TRVCFOwner<CFTypeRef> const& element : elements_)
            CFArrayAppendValue(built, element.get());
        mutableCache_.reset(built);
    }
    return mutableCache_.get();
}

CFMutableArrayRef AArray::Release()
{
    // Makes sure there is a mutable array to give away. The caller then owns it and must release
    // it, while this object is left empty and usable.
    GetMutable();
    CFMutableArrayRef array = mutableCache_.release();
    elements_.clear();
    DropCaches();
    return array;
}

void AArray::DropCaches() noexcept
{
    immutableCache_.reset();
    mutableCache_.reset();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
