// The registry of setting initialisation functions.
#include <printerdb/AJSInitFunctionFactory.h>
#include <printerdb/AJSResolutionInitFunction.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks a registry that maps names to creator functions: a registered class is created by its
// name, an unknown name raises AQVNotFoundException, and a second registration of a name is
// refused. The registry is static state shared by the tests, so each test registers the resolution
// function itself and needs no other test to run first. CreateNothing is the creator that yields
// null.
IJSInitFunction* CreateNothing()
{
    return nullptr;
}

TEST(InitFunctionFactoryTest, CreatesRegisteredFunctionsByName)
{
    AJSResolutionInitFunction::Register();
    IJSInitFunction* function = AJSInitFunctionFactory::Create(trvutils::AQVString("AJSResolutionInitFunction"));
    ASSERT_NE(function, nullptr);
    EXPECT_NE(dynamic_cast<AJSResolutionInitFunction*>(function), nullptr);
    // The test holds the sole reference, so one release brings the count to 0.
    EXPECT_EQ(function->Release(), 0);

    try {
        AJSInitFunctionFactory::Create(trvutils::AQVString("AJSNoSuchFunction"));
        FAIL() << "an unregistered name was created";
    } catch (trvutils::AQVNotFoundException const& e) {
        // Searching backwards from position 0 tests the prefix only; text after the name is free.
        EXPECT_EQ(std::string(e.what()).rfind("AJSInitFunctionFactory::Create - not registered: AJSNoSuchFunction", 0),
                  0u);
    }
}

TEST(InitFunctionFactoryTest, FirstRegistrationOfANameStays)
{
    AJSResolutionInitFunction::Register();
    EXPECT_FALSE(AJSInitFunctionFactory::Register("AJSResolutionInitFunction", &CreateNothing));
    IJSInitFunction* function = AJSInitFunctionFactory::Create(trvutils::AQVString("AJSResolutionInitFunction"));
    // Had the refused creator replaced the first, this would have raised instead.
    ASSERT_NE(function, nullptr);
    function->Release();

    // A creator that answers null reads as not registered.
    EXPECT_TRUE(AJSInitFunctionFactory::Register("AJSNullFunction", &CreateNothing));
    EXPECT_TRUE(AJSInitFunctionFactory::IsRegistered("AJSNullFunction"));
    EXPECT_THROW(AJSInitFunctionFactory::Create(trvutils::AQVString("AJSNullFunction")),
                 trvutils::AQVNotFoundException);

    // The stale entry shows that the list is replaced, not appended to.
    std::vector<std::string> names{"left over"};
    AJSInitFunctionFactory::GetRegisteredNames(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "AJSResolutionInitFunction"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "left over"), names.end());
}

}  // namespace
