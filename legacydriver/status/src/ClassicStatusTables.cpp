#include <legacystatus/ClassicDeviceStateParserFactories.h>
#include <legacystatus/ClassicFieldParsers.h>

#include <iterator>

namespace classic {

// Tray digit: 0 empty, 1 loaded, 2 loaded and low, 3 loaded and open,
// 8 not installed, 9 tray fault.
CodePair<bool> const kTrayStateMap[] = {{0, false}, {1, true}, {2, true}, {3, true}, {8, false}, {9, false}};
unsigned long long const kTrayStateMapSize = std::size(kTrayStateMap);

// Rear digit: 0 rear cover, 1 duplexer, 2 rear tray.
CodePair<RearOptionState> const kTavnikARearOptionStateMap[] = {
    {0, RearOptionState{0}}, {1, RearOptionState{1}}, {2, RearOptionState{2}}};
unsigned long long const kNumTavnikRearOptionStates = std::size(kTavnikARearOptionStateMap);

int CompareCode(trvutils::AQVString const& field, char const* code)
{
    CFComparisonResult order = field.Compare(code, 0);
    return order == kCFCompareLessThan ? -1 : order == kCFCompareGreaterThan ? 1 : 0;
}

}  // namespace classic
