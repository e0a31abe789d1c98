#include <ppdgen/PPDStatement.h>
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
