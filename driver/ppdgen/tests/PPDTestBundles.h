// Test folders for the localizer's three bundles: a print framework, a
// driver bundle and its dialog extension, with strings tables in en, fr and
// de (the driver's de table in UTF-16 with a byte-order mark).
#ifndef PPDGEN_TESTS_PPDTESTBUNDLES_H
#define PPDGEN_TESTS_PPDTESTBUNDLES_H

#include <ppdgen/IPPDLocalizer.h>

#include <filesystem>
#include <string>
#include <vector>

class PPDTestBundles {
public:
    PPDTestBundles();
    ~PPDTestBundles();
    PPDGeneration::PPDStringsBundles Places() const;
    std::filesystem::path const& Root() const { return root_; }

    static void WriteStrings(std::filesystem::path const& file,
                             std::vector<std::pair<std::string, std::string>> const& entries, bool utf16 = false);
    static void MakeBundle(std::filesystem::path const& folder);

private:
    std::filesystem::path root_;
};

#endif
