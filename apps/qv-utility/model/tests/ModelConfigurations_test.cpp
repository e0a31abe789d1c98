// The model configurations as the utility reads them from its bundle.
#include <gtest/gtest.h>

#include <KLDCommonLib/KLDFunctions.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <cstdio>
#include <string>
#include <testsupport/TempFolder.h>
#include <vector>

#include "KLDConfig.h"

namespace kld::utility {

namespace {

TEST(ModelConfigurationsTest, AModelConfigurationThatCannotBeReadIsNotFound)
{
    testsupport::TempFolder dir;
    // Rows with an empty log text are ordinary outcomes, and a model that simply has no entry is
    // one of them. The wrongly typed entry is reported by the lookup, the other failures by the
    // reader. The oversized content is 2 << 20 = 2097152 spaces, twice the reader's limit of 1 <<
    // 20.
    const struct {
        const char* what;
        std::string content;  // the file's bytes; "-" for no file
        const char* model;
        bool found;
        const char* log;  // the start of the line logged, "" for none
    } rows[] = {
        {"the model's entry", "<plist version=\"1.0\"><dict><key>Quenby</key><dict/></dict></plist>", "Quenby", true,
         ""},
        {"another model", "<plist version=\"1.0\"><dict><key>Quenby</key><dict/></dict></plist>", "Other", false, ""},
        {"an entry of the wrong type",
         "<plist version=\"1.0\"><dict><key>Quenby</key><string>x</string></dict></plist>", "Quenby", false,
         "Model configurations: the entry of Quenby is no dictionary"},
        {"no property list", "Quenby = {}", "Quenby", false, "Model configurations: "},
        {"a list at the top", "<plist version=\"1.0\"><array><dict/></array></plist>", "Quenby", false,
         "Model configurations: "},
        {"too large", std::string(2 << 20, ' '), "Quenby", false, "Model configurations: "},
        {"no file", "-", "Quenby", false, "Model configurations: none found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir / "ModelConfigurations.plist";
        // The rows share one path, so the file of the row before is removed first; otherwise the
        // "no file" row would read the oversized one.
        std::remove(path.c_str());
        if (row.content != "-")
            testsupport::WriteFile(path, row.content);
        std::vector<std::string> log;
        // The sink refers to this iteration's vector, so it is taken away again before the checks,
        // which may leave the test early.
        KLDSetLogSink([&](const std::string& line) { log.push_back(line); });
        TRVCFOwner<CFDictionaryRef> configurations(KLDCopyModelConfigurationsAtPath(path));
        // The lookup also runs when the reader gave null. It must then answer null without
        // logging, or the count of one line below would fail.
        TRVCFOwner<CFDictionaryRef> configuration(KLDCopyConfigurationForPrinterModel(configurations, row.model));
        KLDSetLogSink(nullptr);
        EXPECT_EQ(configuration.get() != nullptr, row.found);
        if (*row.log) {
            ASSERT_EQ(log.size(), 1u);
            // A search backwards from position 0 can match only at the start, so this checks the
            // prefix and leaves the rest of the line, such as the path, open.
            EXPECT_EQ(log[0].rfind(row.log, 0), 0u) << log[0];
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

}  // namespace

}  // namespace kld::utility
