// Helpers shared by the PPD document tests.
#ifndef PPDGEN_TESTS_PPDTESTSUPPORT_H
#define PPDGEN_TESTS_PPDTESTSUPPORT_H

#include <trvutils/AQVString.h>

#include <gtest/gtest.h>

#include <string>

inline std::string S(trvutils::AQVString const& s)
{
    char const* text = s.GetUTF8String();
    return text ? text : "";
}

inline trvutils::AQVString Q(std::string const& s)
{
    return trvutils::AQVString(s.c_str());
}

// Runs f with standard error captured; answers what it wrote.
template <class F>
std::string StderrOf(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Releases a reference-counted object at the end of a scope.
template <class T>
struct Held {
    explicit Held(T* object) : p(object) {}
    ~Held()
    {
        if (p)
            p->Release();
    }
    Held(Held const&) = delete;
    Held& operator=(Held const&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* p;
};

#endif
