/*
 * Provides two small sorted tables, from numbers and from texts to booleans, and a binary search
 * for each. The getters give a pointer and a count, which the caller passes to LookupInTable. The
 * text table is built once at run time, as its keys are CFString objects, while the number table
 * is a constant.
 */
#include "values/BooleanTables.h"

#include <trvutils/AQVException.h>

#include <algorithm>
#include <array>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

class TextTable {
public:
    TextTable()
    {
        // The order matters twice: the binary search needs it sorted, with capitals before small
        // letters, and the odd positions 1 and 3 are the true ones.
        char const* const texts[] = {"FALSE", "TRUE", "false", "true"};
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].key = CFStringCreateWithCString(nullptr, texts[i], kCFStringEncodingUTF8);
            entries_[i].value = (i % 2) == 1;
        }
    }
    ~TextTable()
    {
        for (auto& entry : entries_) {
            if (entry.key != nullptr) {
                CFRelease(entry.key);
            }
        }
    }
    // The table owns its strings, so a copy would release them a second time.
    TextTable(TextTable const&) = delete;
    TextTable& operator=(TextTable const&) = delete;

    BooleanTextEntry const* Get(std::size_t& count) const
    {
        count = entries_.size();
        return entries_.data();
    }

private:
    std::array<BooleanTextEntry, 4> entries_{};
};

TextTable const& Texts()
{
    // Being local to the function, the table is built on first use, even if another static
    // initialiser asks for it early.
    static TextTable const table;
    return table;
}

// Built while the library loads, before any caller can decode.
[[maybe_unused]] TextTable const& gTexts = Texts();

constexpr BooleanNumberEntry kNumbers[] = {{0, false}, {1, true}};

bool TextLess(CFStringRef a, CFStringRef b)
{
    return CFStringCompare(a, b, 0) == kCFCompareLessThan;
}

}  // namespace

BooleanNumberEntry const* GetBooleanNumberTable(std::size_t& count)
{
    count = std::size(kNumbers);
    return kNumbers;
}

BooleanTextEntry const* GetBooleanTextTable(std::size_t& count)
{
    return Texts().Get(count);
}

bool LookupInTable(BooleanNumberEntry const* table, std::size_t count, int key)
{
    auto const* end = table + count;
    auto const* found = std::lower_bound(table, end, key, [](BooleanNumberEntry const& e, int k) { return e.key < k; });
    // The search stops at the first key not below the one sought, which need not be equal: -1
    // stops at 0, and 2 runs to the end. Both throw.
    if (found == end || found->key != key) {
        throw AQVNotFoundException();
    }
    return found->value;
}

bool LookupInTable(BooleanTextEntry const* table, std::size_t count, CFStringRef key)
{
    auto const* end = table + count;
    auto const* found =
        std::lower_bound(table, end, key, [](BooleanTextEntry const& e, CFStringRef k) { return TextLess(e.key, k); });
    // Case counts: "True" sorts after "TRUE" and stops at "false", which is not equal, so it
    // throws. The key must not be null, as it is passed to CFStringCompare.
    if (found == end || CFStringCompare(found->key, key, 0) != kCFCompareEqualTo) {
        throw AQVNotFoundException();
    }
    return found->value;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
