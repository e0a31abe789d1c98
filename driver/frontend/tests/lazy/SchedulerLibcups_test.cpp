// The job's scheduler requests in a program that does not link libcups, as
// the job program: libcups is mapped only once the first request loads it,
// and loaded local, so that its functions stay out of the process's
// look-ups.
#include "SchedulerLibcups.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool Mapped()
{
    void* const library = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr)
        ::dlclose(library);
    return library != nullptr;
}

TEST(SchedulerLibcups, LoadedLocalOnTheFirstRequest)
{
    ASSERT_FALSE(Mapped());
    {
        frontend::ASchedulerLibcupsOverride const none(nullptr);
        EXPECT_EQ(frontend::SchedulerLibcups(), nullptr);
        EXPECT_FALSE(Mapped());
    }
    frontend::LibcupsIPP const* const library = frontend::SchedulerLibcups();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(frontend::SchedulerLibcups(), library);  // loaded once
    EXPECT_TRUE(Mapped());
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "httpConnect2"), nullptr);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "cupsDoRequest"), nullptr);
}

}  // namespace
