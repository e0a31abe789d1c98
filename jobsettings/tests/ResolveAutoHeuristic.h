// A get-value heuristic for tests: it reports "Auto" as the value the test
// puts in `resolved`, which the setting need not hold.
#ifndef JOBSETTINGS_TESTS_RESOLVEAUTOHEURISTIC_H
#define JOBSETTINGS_TESTS_RESOLVEAUTOHEURISTIC_H

#include "heuristics/AJSBaseHeuristic.h"

#include "SettingModel.h"

namespace test_support {

class ResolveAutoHeuristic : public trv::AJSGetValueHeuristic {
public:
    void GetValue(Ptr<trv::ISettingValue>& value) override
    {
        if (value && Name(value.Get()) == "Auto") {
            value.Reset(resolved.Get(), true);
        }
    }
    static inline Ptr<trv::ISettingValue> resolved;
};

}  // namespace test_support

#endif
