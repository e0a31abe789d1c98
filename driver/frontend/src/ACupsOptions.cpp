/*
 * Keeps a job's options as name and value pairs and offers set operations on them. Union,
 * subtraction, subset, comparison and the public ForEach all hand a small functor to
 * ForEachNative, which walks a snapshot of the list, so the functor may change the set being
 * walked. Lookups and removals come in two forms: the ones taking a C string report a missing name
 * by their result, the ones taking an AQVString throw, apart from Has.
 */
#include <frontend/ACupsOptions.h>

#include <frontend/AOption.h>

#include <trvutils/AQVException.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

using trvutils::AQVBadParameterException;
using trvutils::AQVNotFoundException;
using trvutils::AQVString;

namespace {

class ACupsOptionsUnionFunctor : public INativeCupsOptionsFunctor {
public:
    explicit ACupsOptionsUnionFunctor(ACupsOptions& target) : target_(target) {}
    void operator()(char const* name, char const* value) override { target_.Set(name, value); }

private:
    ACupsOptions& target_;
};

// Uses the C string form of Remove, which returns false for a missing name instead of throwing, so
// options that the target lacks do no harm.
class ACupsOptionsSubtractFunctor : public INativeCupsOptionsFunctor {
public:
    explicit ACupsOptionsSubtractFunctor(ACupsOptions& target) : target_(target) {}
    void operator()(char const* name, char const*) override { target_.Remove(name); }

private:
    ACupsOptions& target_;
};

class ACupsOptionsSubsetFunctor : public INativeCupsOptionsFunctor {
public:
    ACupsOptionsSubsetFunctor(ACupsOptions& target, std::string prefix) : target_(target), prefix_(std::move(prefix)) {}
    void operator()(char const* name, char const* value) override
    {
        // Compares only the prefix length, so an empty prefix matches every option. The full name
        // is kept in the subset.
        if (std::strncmp(name, prefix_.c_str(), prefix_.size()) == 0)
            target_.Set(name, value);
    }

private:
    ACupsOptions& target_;
    std::string prefix_;
};

class ACupsOptionsEqualityFunctor : public INativeCupsOptionsFunctor {
public:
    ACupsOptionsEqualityFunctor(ACupsOptions const& other, bool& equal) : other_(other), equal_(equal) {}
    void operator()(char const* name, char const* value) override
    {
        // The walk cannot be stopped from here, so after the first difference the remaining
        // options are passed over.
        if (!equal_)
            return;
        char const* mine = other_.Get(name);
        // The null test comes first because strcmp must not see a missing option.
        equal_ = mine != nullptr && std::strcmp(mine, value) == 0;
    }

private:
    ACupsOptions const& other_;
    bool& equal_;
};

// Lets a functor that takes AQVString run over the native walk by converting each pair.
class ACupsOptionsBridgeFunctor : public INativeCupsOptionsFunctor {
public:
    explicit ACupsOptionsBridgeFunctor(ICupsOptionsFunctor& functor) : functor_(functor) {}
    void operator()(char const* name, char const* value) override { functor_(AQVString(name), AQVString(value)); }

private:
    ICupsOptionsFunctor& functor_;
};

bool NeedsEscape(char c)
{
    return c == '\\' || c == '"' || c == '\'';
}

}  // namespace

ACupsOptions::ACupsOptions(AQVString const& optionText) : options_(optionText.GetUTF8String()) {}

ACupsOptions::ACupsOptions(ACupsOptions const& other) = default;

// Builds the copy first and then swaps, so a copy that throws leaves this set as it was.
ACupsOptions& ACupsOptions::operator=(ACupsOptions const& other)
{
    if (this != &other) {
        ACupsOptions copy(other);
        Swap(copy);
    }
    return *this;
}

ACupsOptions::~ACupsOptions()
{
    Clear();
}

void ACupsOptions::Swap(ACupsOptions& other) noexcept
{
    std::swap(options_, other.options_);
}

void ACupsOptions::Clear()
{
    options_ = JobOptionList();
}

void ACupsOptions::Set(AQVString const& name, AQVString const& value)
{
    Set(name.GetUTF8String(), value.GetUTF8String());
}

void ACupsOptions::Set(char const* name, char const* value)
{
    options_.Set(name, value);
}

// Formats the value in the manner of printf; the name is used as it is. The conversions in the
// format must match the arguments, since nothing here can check them.
void ACupsOptions::SetFormat(AQVString const& name, char const* format, ...)
{
    if (format == nullptr)
        throw AQVBadParameterException("inFormat is NULL");
    va_list arguments;
    va_start(arguments, format);
    char* text = nullptr;
    int rc = ::vasprintf(&text, format, arguments);
    va_end(arguments);
    if (rc < 0 || text == nullptr)
        throw AQVBadParameterException("Unable to encode passed in parameters to cups option");
    // vasprintf allocates with malloc, so the text is released with free, also when Set throws.
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    Set(name.GetUTF8String(), text);
}

AQVString ACupsOptions::Get(AQVString const& name) const
{
    char const* value = Get(name.GetUTF8String());
    if (value == nullptr)
        throw AQVNotFoundException("Value not found");
    return AQVString(value);
}

// Returns null for a null or unknown name; the callers that need an exception add it themselves.
char const* ACupsOptions::Get(char const* name) const
{
    if (name == nullptr)
        return nullptr;
    return options_.Get(name);
}

bool ACupsOptions::Has(AQVString const& name) const
{
    return Get(name.GetUTF8String()) != nullptr;
}

bool ACupsOptions::Remove(char const* name)
{
    return name != nullptr && options_.Remove(name);
}

void ACupsOptions::Remove(AQVString const& name)
{
    if (!Remove(name.GetUTF8String()))
        throw AQVNotFoundException("No suitable key found");
}

void ACupsOptions::Union(ACupsOptions const& other)
{
    ACupsOptionsUnionFunctor functor(*this);
    other.ForEachNative(functor);
}

// Goes by name alone: an option is removed even if its value differs in the other set.
void ACupsOptions::Subtract(ACupsOptions const& other)
{
    ACupsOptionsSubtractFunctor functor(*this);
    other.ForEachNative(functor);
}

// The caller owns the returned set and must delete it. It is never null, but empty when no name
// matches. Until the release, the smart pointer frees it if the walk throws.
ACupsOptions* ACupsOptions::MakeSubset(AQVString const& prefix) const
{
    auto subset = std::make_unique<ACupsOptions>();
    ACupsOptionsSubsetFunctor functor(*subset, prefix.GetUTF8String());
    ForEachNative(functor);
    return subset.release();
}

bool ACupsOptions::operator==(ACupsOptions const& other) const
{
    // The walk below only checks that the other set's options are here, so without the count an
    // extra option on this side would go unnoticed. Order does not matter.
    if (GetCount() != other.GetCount())
        return false;
    bool equal = true;
    ACupsOptionsEqualityFunctor functor(*this, equal);
    other.ForEachNative(functor);
    return equal;
}

void ACupsOptions::ForEach(ICupsOptionsFunctor& functor) const
{
    ACupsOptionsBridgeFunctor bridge(functor);
    ForEachNative(bridge);
}

// The strings passed to the functor belong to the snapshot and end with this call, so a functor
// that needs them longer must copy them.
void ACupsOptions::ForEachNative(INativeCupsOptionsFunctor& functor) const
{
    // A copy: a functor may change this set (a union with itself).
    std::vector<JobOption> const snapshot = options_.GetOptions();
    for (JobOption const& option : snapshot)
        functor(option.name.c_str(), option.value.c_str());
}

AQVString ACupsOptions::GetStringRepresentation() const
{
    if (IsEmpty())
        return AQVString();
    return AQVString(options_.Representation().c_str());
}

// Adds up the length without building the text: name plus 4 plus the value, where a backslash or
// quote counts twice. Name "a" with value b"c gives 1 + 4 + 4 = 9.
long ACupsOptions::GetStringLength() const
{
    long length = 0;
    for (JobOption const& option : options_.GetOptions()) {
        length += static_cast<long>(option.name.size()) + 4;
        for (char const c : option.value)
            length += NeedsEscape(c) ? 2 : 1;
    }
    return length;
}

// The caller owns the result and must release it with CFRelease. Exceptions do not leave this
// method; they give null, as does an option text that yields no dictionary.
CFMutableDictionaryRef ACupsOptions::GetJobDictionary() const
{
    INamedEntity* entity = nullptr;
    CFMutableDictionaryRef result = nullptr;
    try {
        entity = AOptionJobDictionary::Create(GetStringRepresentation());
        if (entity != nullptr) {
            // The dictionary is copied while the entity is still held, so the result does not
            // depend on the entity after its release.
            CFDictionaryRef decoded = entity->GetDictionaryValue();
            if (decoded != nullptr)
                result = CFDictionaryCreateMutableCopy(nullptr, 0, decoded);
        }
    } catch (...) {
        result = nullptr;
    }
    if (entity != nullptr)
        entity->Release();
    return result;
}
