// A test bundle's principal class: the test task under TEST_TASK_CLASS.
#include "TestTaskClass.h"

namespace kld {

namespace {

#ifdef TEST_TASK_INIT_FAILS
constexpr bool kRefusesConnection = true;
#else
constexpr bool kRefusesConnection = false;
#endif

const objc::Class gTestTask =
    objc::objc_registerClass(MakeTestTaskClass(TEST_TASK_CLASS, kRefusesConnection), &gTestTask);

}  // namespace

}  // namespace kld
